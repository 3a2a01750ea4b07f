// The command palette in the running korvessan-app on an X server of the
// test's own: Ctrl+K opens it, "lock" and Return lock the scene under the
// playhead once, and "n <text>" writes a quick note by the director; the
// store is read back with sqlite3.
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(CommandPaletteDesktop, CtrlKLocksTheSceneOnceAndWritesAQuickNote) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    const auto scene = store->dailies().addScene("Harbour");
    store->dailies().setTakeScene(asset.id, scene.id);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  const auto locks = [&] { return desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'lock.updated'"); };
  ASSERT_EQ(locks(), "0");

  desk.key("ctrl+k");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel"); })) << "Ctrl+K opened nothing";
  desk.type("lock");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* field = named(t, "commandField");
    return field && json::asString(json::member(*field, "text")) == "lock" ? field : nullptr;
  }));
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "commandRow" &&
             json::asString(json::member(n, "title")) == "Lock scene" &&
             json::asBool(json::member(n, "selected")) == true;
    });
  })) << "the lock row isn't first";
  desk.key("Return");
  ASSERT_TRUE(waitFor([&] { return locks() == "1"; })) << "the scene never locked";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel") ? nullptr : &t; }))
      << "the palette stayed open";
  EXPECT_EQ(desk.sql("SELECT json_extract(value, '$.locked') FROM directing, json_each(json_extract(payload, "
                     "'$.scenes')) WHERE directing.key = 'dailies'"),
            "1");

  // A quick note from the palette.
  desk.key("ctrl+k");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel"); }));
  desk.type("n Hold the gulls longer");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "title")).value_or("").rfind("Add note at ", 0) == 0;
    });
  }));
  desk.key("Return");
  ASSERT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM comments") == "1"; })) << "no note was written";
  EXPECT_EQ(
      desk.sql("SELECT json_extract(payload, '$.text') || '|' || json_extract(payload, '$.author') FROM comments"),
      "Hold the gulls longer|Director");
  // Still one lock: Return ran one command.
  EXPECT_EQ(locks(), "1");
}

// The menu strip over the main window: nine menus; full screen by the
// menu's key hides it, Ctrl+K still opens the palette, and Alt alone shows
// the nine menus over the top.
TEST(CommandPaletteDesktop, TheMenuStripHidesInFullScreenAndAltShowsIt) {
  DesktopSession desk;
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  const auto titles = [](const JSONValue& t) {
    std::vector<std::string> out;
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
      if (json::asString(json::member(n, "objectName")) == "menuTitle" &&
          json::asBool(json::member(n, "visible")) == true)
        out.push_back(json::asString(json::member(n, "text")).value_or(""));
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    walk(t);
    return out;
  };
  const std::vector<std::string> nine = {"Korvessan", "File",     "Edit",   "View", "Film",
                                         "Cut",       "Playback", "Window", "Help"};
  EXPECT_TRUE(waitFor([&] { return titles(desk.items()) == nine; })) << "the strip doesn't show the nine menus";
  if (auto strip = desk.waitForItem([](const JSONValue& t) { return named(t, "menuStrip"); })) {
    EXPECT_EQ(json::asDouble(json::member(*strip, "y")), 0);
    EXPECT_EQ(json::asDouble(json::member(*strip, "height")), 28);
  }

  desk.key("F11");
  ASSERT_TRUE(waitFor([&] { return titles(desk.items()).empty(); })) << "full screen kept the strip";
  desk.key("ctrl+k");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel"); })) << "no palette in full screen";
  desk.key("Escape");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel") ? nullptr : &t; }));

  desk.key("alt");
  EXPECT_TRUE(waitFor([&] { return titles(desk.items()) == nine; })) << "Alt alone didn't show the menus";
  // The first menu opens with its items.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "nativeItem" &&
             json::asBool(json::member(n, "visible")) == true;
    });
  })) << "no menu opened";
}

}  // namespace

namespace {

// The shown menu row titled `title`.
const JSONValue* menuRow(const JSONValue& tree, const std::string& title) {
  return findItem(tree, [&](const JSONValue& n) {
    return json::asString(json::member(n, "objectName")) == "nativeItem" &&
           json::asString(json::member(n, "text")) == title;
  });
}

// The key a menu row shows at its end, else empty.
std::string rowKey(const JSONValue& row) {
  const JSONValue* key = named(row, "nativeItemKey");
  return key ? json::asString(json::member(*key, "text")).value_or("") : "";
}

std::string rowTitleColour(const JSONValue& row) {
  const JSONValue* title = named(row, "nativeItemTitle");
  return title ? json::asString(json::member(*title, "color")).value_or("") : "";
}

// "#ffrrggbb" as its three channels.
std::array<int, 3> channels(const std::string& hex) {
  const std::string digits = hex.size() == 9 ? hex.substr(3) : hex.size() == 7 ? hex.substr(1) : "000000";
  return {std::stoi(digits.substr(0, 2), nullptr, 16), std::stoi(digits.substr(2, 2), nullptr, 16),
          std::stoi(digits.substr(4, 2), nullptr, 16)};
}

// The colour of one pixel of a grab, as ImageMagick names it in hex.
std::string pixelOf(const DesktopSession& desk, const fs::path& shot, int x, int y) {
  ChildRun r = desk.run(
      "convert", {shot.string(), "-format", "#%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
  return r.termination.status == 0 ? trimmed(r.output) : "";
}

}  // namespace

// The menu bar's menus in the kit's look: F10 opens the application menu and
// a click on "File" the File menu; each item shows its key as the desktop
// writes it, a disabled item is dimmed, separators and a submenu's arrow are
// drawn, and the card under the rows is the kit's dark surface on the screen.
TEST(CommandPaletteDesktop, TheMenusShowTheirKeysInTheKitsDarkColours) {
  DesktopSession desk;
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));

  auto settings = desk.keyUntil("F10", [](const JSONValue& t) { return menuRow(t, "Settings…"); });
  ASSERT_TRUE(settings) << "F10 opened no application menu";
  EXPECT_EQ(rowKey(*settings), "Ctrl+,");
  JSONValue tree = desk.items();
  const JSONValue* quit = menuRow(tree, "Quit Korvessan");
  ASSERT_TRUE(quit);
  EXPECT_EQ(rowKey(*quit), "Ctrl+Q");
  const JSONValue* about = menuRow(tree, "About Korvessan");
  ASSERT_TRUE(about);
  EXPECT_EQ(rowKey(*about), "") << "an item without a key shows none";

  // The card on the screen: its inner margin, left of the rows, is the
  // kit's raised surface, dark, not the platform's light menu.
  const JSONValue* card = named(tree, "nativeMenuCard");
  ASSERT_TRUE(card) << "the menu has no card of the kit's";
  const std::string surface = json::asString(json::member(*card, "color")).value_or("");
  const auto want = channels(surface);
  for (int c : want) EXPECT_LT(c, 0x50) << "the card's colour isn't dark: " << surface;
  const fs::path shot = desk.root / "shots" / "application-menu.png";
  const int x = int(*json::asDouble((*card)["x"])) + 3;
  const int y = centre(*card).second;
  // The tree shows the menu before its first frame reaches the screen (and
  // while it fades in), so grab until the card has landed or time is up.
  std::string seen;
  std::array<int, 3> got{};
  waitFor(
      [&] {
        if (!desk.grab(desk.window, shot).empty()) return false;
        seen = pixelOf(desk, shot, x, y);
        if (seen.empty()) return false;
        got = channels(seen);
        for (int c = 0; c < 3; ++c)
          if (std::abs(got[c] - want[c]) > 6) return false;
        return true;
      },
      10s);
  ASSERT_FALSE(seen.empty()) << "no pixel read from the grab";
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[c], want[c], 6) << "the menu's ground on the screen is " << seen << ", not " << surface;

  // The File menu by the pointer on its title.
  desk.key("Escape");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return menuRow(t, "Settings…") ? nullptr : &t; }))
      << "Escape left the menu open";
  auto file = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "menuTitle" &&
             json::asString(json::member(n, "text")) == "File";
    });
  });
  ASSERT_TRUE(file);
  desk.click(*file);
  auto newFilm = desk.waitForItem([](const JSONValue& t) { return menuRow(t, "New Film…"); });
  ASSERT_TRUE(newFilm) << "the File menu didn't open";
  EXPECT_EQ(rowKey(*newFilm), "Ctrl+N");
  tree = desk.items();
  // No take is missing: "Find Missing Footage…" is dimmed.
  const JSONValue* missing = menuRow(tree, "Find Missing Footage…");
  ASSERT_TRUE(missing);
  EXPECT_EQ(json::asBool(json::member(*missing, "disabled")), true);
  EXPECT_NE(rowTitleColour(*missing), rowTitleColour(*newFilm)) << "the disabled item isn't dimmed";
  const JSONValue* recent = findItem(tree, [](const JSONValue& n) {
    return json::asString(json::member(n, "objectName")) == "nativeSubmenu" &&
           json::asString(json::member(n, "text")) == "Open Recent";
  });
  ASSERT_TRUE(recent) << "no Open Recent submenu";
  EXPECT_EQ(rowKey(*recent), "›");
  int separators = 0;
  std::function<void(const JSONValue&)> count = [&](const JSONValue& n) {
    if (json::asBool(json::member(n, "visible")) == true &&
        json::asString(json::member(n, "objectName")) == "nativeSeparator")
      ++separators;
    if (auto c = n.find("children"); c != n.end())
      for (const auto& child : *c) count(child);
  };
  count(tree);
  EXPECT_GE(separators, 3) << "the File menu's dividers";
  EXPECT_EQ(desk.grab(desk.window, desk.root / "shots" / "file-menu.png"), "");
}

// Ctrl+K opens the palette under a pointer that rests where its rows come:
// the pointer picks nothing until it moves, and the first row stays the
// keys' choice.
TEST(CommandPaletteDesktop, APaletteOpenedUnderAStillPointerKeepsTheKeysChoice) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 2);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  const auto rows = [](const JSONValue& t) {
    std::vector<const JSONValue*> out;
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
      if (json::asBool(json::member(n, "visible")) != true) return;
      if (json::asString(json::member(n, "objectName")) == "commandRow") out.push_back(&n);
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    walk(t);
    return out;
  };
  const auto selectedTitle = [&](const JSONValue& t) {
    for (const JSONValue* row : rows(t))
      if (json::asBool(json::member(*row, "selected")) == true)
        return json::asString(json::member(*row, "title")).value_or("");
    return std::string();
  };
  ASSERT_TRUE(desk.keyUntil("ctrl+k", [](const JSONValue& t) { return named(t, "commandPanel"); }));
  std::string first;
  std::pair<int, int> spot{-1, -1};
  std::string under;
  ASSERT_TRUE(waitFor(
      [&] {
        const JSONValue t = desk.items();
        const auto shown = rows(t);
        if (shown.size() < 3) return false;
        first = selectedTitle(t);
        spot = centre(*shown[2]);
        under = json::asString(json::member(*shown[2], "title")).value_or("");
        return !first.empty();
      },
      30s))
      << "the palette shows no rows: " << rows(desk.items()).size() << " " << first;
  ASSERT_NE(under, first);
  desk.key("Escape");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel") ? nullptr : &t; }, 20s));
  ChildRun moved = desk.run(
      "xdotool", {"mousemove", "--window", desk.window, std::to_string(spot.first), std::to_string(spot.second)});
  ASSERT_EQ(moved.termination.status, 0) << moved.errors;
  ASSERT_TRUE(desk.keyUntil("ctrl+k", [](const JSONValue& t) { return named(t, "commandPanel"); }));
  ASSERT_TRUE(waitFor([&] { return rows(desk.items()).size() >= 3; }, 30s));
  // Frames drawn after the palette showed hand the resting pointer to its rows.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(selectedTitle(desk.items()), first) << "the row under the still pointer (" << under << ") took the choice";
  desk.key("Escape");
}
