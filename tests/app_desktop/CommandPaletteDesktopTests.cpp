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

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(CommandPaletteDesktop, CtrlKLocksTheSceneOnceAndWritesAQuickNote) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=96x54:r=25:d=2", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()});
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
             json::asString(json::member(n, "title")) == "Lock scene" && json::asBool(json::member(n, "selected")) == true;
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
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.text') || '|' || json_extract(payload, '$.author') FROM comments"), "Hold the gulls longer|Director");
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
      if (json::asString(json::member(n, "objectName")) == "menuTitle" && json::asBool(json::member(n, "visible")) == true)
        out.push_back(json::asString(json::member(n, "text")).value_or(""));
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    walk(t);
    return out;
  };
  const std::vector<std::string> nine = {"Korvessan", "File", "Edit", "View", "Film", "Cut", "Playback", "Window", "Help"};
  EXPECT_TRUE(waitFor([&] { return titles(desk.items()) == nine; })) << "the strip doesn't show the nine menus";
  if (auto strip = desk.waitForItem([](const JSONValue& t) { return named(t, "menuStrip"); })) {
    EXPECT_EQ(json::asDouble(json::member(*strip, "y")), 0);
    EXPECT_EQ(json::asDouble(json::member(*strip, "height")), 28);
  }

  desk.key("ctrl+super+f");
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
