// The Shortcuts pane in the running korvessan-app on an X server of the
// test's own: the search finds "Draw a box", a click on its keys records,
// and the next key press is stored in "shortcutOverrides" of the interface
// file, never reaching the search field; "Restore defaults" asks first in
// an alert over the settings window, answered by its keys there: Escape
// (Cancel) keeps the keys and Return ("Restore Defaults") empties the
// stored table. From the keyboard alone, a key recorded leaves the keyboard
// on its row, and Tab keeps each key it reaches in the list's sight, until
// the wheel takes the list away from it: the keyboard coming back from the
// film's window leaves the list there.
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void clickIn(const DesktopSession& desk, const std::string& window, const JSONValue& item) {
  const auto [x, y] = centre(item);
  ChildRun r =
      desk.run("xdotool", {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  EXPECT_EQ(r.termination.status, 0) << r.errors;
}

bool holdsEdited(const JSONValue& tree) {
  return withText(tree, "Edited") != nullptr;
}

// A new film's window, then its settings window opened by Ctrl+, on the
// Shortcuts pane Ctrl+8 shows; empty, the failure said, where either didn't.
std::string shortcutsPane(DesktopSession& desk) {
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  if (desk.window.empty()) {
    ADD_FAILURE() << "the film's window never showed";
    return {};
  }
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  if (settings.empty()) {
    ADD_FAILURE() << "Ctrl+, opened no settings window";
    return {};
  }
  if (desk.keyUntilWindow("ctrl+8", "Shortcuts", settings) != settings) {
    ADD_FAILURE() << "Ctrl+8 shows no Shortcuts";
    return {};
  }
  return settings;
}

// In the settings window on Shortcuts: "draw" typed into the search until
// Draw a box is the one row listed; the window's tree then, or none.
std::optional<JSONValue> searchedForDraw(const DesktopSession& desk, const std::string& settings) {
  std::optional<JSONValue> tree;
  if (!waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && named(*tree, "shortcutsPaneSearch"); }, 20s))
    return std::nullopt;
  clickIn(desk, settings, *named(*tree, "shortcutsPaneSearch"));
  desk.run("xdotool", {"type", "--delay", "60", "draw"});
  const bool alone = waitFor(
      [&] {
        tree = desk.windowItems("Shortcuts");
        const JSONValue* search = tree ? named(*tree, "shortcutsPaneSearch") : nullptr;
        return search && json::asString(json::member(*search, "text")) == "draw" &&
               named(*tree, "shortcutKeys-region") && !named(*tree, "shortcutKeys-commandMenu");
      },
      20s);
  return alone ? tree : std::nullopt;
}

TEST(ShortcutsDesktop, RecordingAKeyStoresItInTheInterfaceFile) {
  DesktopSession desk;
  const std::string settings = shortcutsPane(desk);
  ASSERT_FALSE(settings.empty());

  std::optional<JSONValue> tree = searchedForDraw(desk, settings);
  ASSERT_TRUE(tree) << "the search finds Draw a box alone";
  clickIn(desk, settings, *named(*tree, "shortcutKeys-region"));
  ASSERT_TRUE(waitFor(
      [&] {
        tree = desk.windowItems("Shortcuts");
        const JSONValue* box = tree ? named(*tree, "recordingText") : nullptr;
        return box && json::asString(json::member(*box, "text")) == "Press keys…";
      },
      20s))
      << "a click on the keys records";

  desk.run("xdotool", {"key", "x"});
  const fs::path file = desk.root / "config" / "korvessan-app.json";
  EXPECT_TRUE(waitFor(
      [&] {
        // The table is JSON kept as bytes: {"region": {"combo": {"key": "x", …}}}.
        auto bytes = SettingsStore(file).data("shortcutOverrides");
        if (!bytes) return false;
        try {
          const JSONValue table = JSONValue::parse(std::string(bytes->begin(), bytes->end()));
          const JSONValue& combo = table.at("region").at("combo");
          return combo.at("key") == "x" && combo.at("command") == false && combo.at("shift") == false;
        } catch (const std::exception&) {
          return false;
        }
      },
      20s))
      << "X stored for region in " << file;
  tree = desk.windowItems("Shortcuts");
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::asString(json::member(*named(*tree, "shortcutsPaneSearch"), "text")), "draw")
      << "the key never reached the field";
}

// The name of the item the keyboard is at in a window's tree; empty for none.
std::string keyboardAt(const JSONValue& tree) {
  std::string at;
  (void)findItem(tree, [&](const JSONValue& n) {
    if (!n.value("keyboard", false)) return false;
    at = n.value("objectName", "");
    return true;
  });
  return at;
}

// From the keyboard alone: Tab to Draw a box's keys, Space records, X is
// stored, and the keyboard stays on that row's keys, so Space records it
// again at once.
TEST(ShortcutsDesktop, RecordingFromTheKeyboardKeepsTheKeyboardOnTheRow) {
  DesktopSession desk;
  const std::string settings = shortcutsPane(desk);
  ASSERT_FALSE(settings.empty());

  std::optional<JSONValue> tree = searchedForDraw(desk, settings);
  ASSERT_TRUE(tree) << "the search finds Draw a box alone";
  // Past Restore defaults to the one row's keys.
  bool there = false;
  for (int tab = 0; tab < 4 && !there; ++tab) {
    desk.keyTo(settings, "Tab");
    there = waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          return tree && keyboardAt(*tree) == "shortcutKeys-region";
        },
        5s);
  }
  ASSERT_TRUE(there) << "Tab never reached Draw a box's keys";

  const fs::path file = desk.root / "config" / "korvessan-app.json";
  for (const char* round : {"first", "again"}) {
    SCOPED_TRACE(round);
    desk.keyTo(settings, "space");
    ASSERT_TRUE(waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          const JSONValue* box = tree ? named(*tree, "recordingText") : nullptr;
          return box && json::asString(json::member(*box, "text")) == "Press keys…";
        },
        20s))
        << "Space on the keys records";
    desk.keyTo(settings, "x");
    EXPECT_TRUE(waitFor(
        [&] {
          auto bytes = SettingsStore(file).data("shortcutOverrides");
          return bytes && std::string(bytes->begin(), bytes->end()).find("region") != std::string::npos;
        },
        20s))
        << "X stored for region";
    EXPECT_TRUE(waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          // The tree holds only what shows: the recording box has gone.
          return tree && !named(*tree, "recordingBox") && keyboardAt(*tree) == "shortcutKeys-region";
        },
        20s))
        << "the keyboard is at " << (tree ? keyboardAt(*tree) : "") << ", not the row's keys";
  }
}

// Tab from the search field through every key the director can change:
// each key the keyboard lands on stands inside the list's sight, the last
// ones below the fold included.
TEST(ShortcutsDesktop, TabThroughTheKeysKeepsTheKeyboardInSight) {
  DesktopSession desk;
  const std::string settings = shortcutsPane(desk);
  ASSERT_FALSE(settings.empty());
  std::optional<JSONValue> tree;
  ASSERT_TRUE(
      waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && named(*tree, "shortcutsPaneSearch"); }, 20s));
  clickIn(desk, settings, *named(*tree, "shortcutsPaneSearch"));

  std::string last;
  int keys = 0;
  for (int tab = 0; tab < 40 && last != "shortcutKeys-revert"; ++tab) {
    desk.keyTo(settings, "Tab");
    const JSONValue* at = nullptr;
    // The press has landed once the keyboard is somewhere new.
    waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          at = tree ? findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); }) : nullptr;
          return at && at->value("objectName", "") != last;
        },
        5s);
    if (!at) continue;
    last = at->value("objectName", "");
    if (last.rfind("shortcutKeys-", 0) != 0) continue;
    ++keys;
    const JSONValue* list = named(*tree, "shortcutsList");
    ASSERT_TRUE(list);
    const double top = at->value("y", 0.0), bottom = top + at->value("height", 0.0);
    const double listTop = list->value("y", 0.0), listBottom = listTop + list->value("height", 0.0);
    EXPECT_GE(top, listTop) << last << " above the list's sight";
    EXPECT_LE(bottom, listBottom) << last << " below the list's sight";
  }
  EXPECT_EQ(last, "shortcutKeys-revert") << "Tab never reached the last key";
  EXPECT_GT(keys, 10);
}

// The keys in the list's sight from its top, each with its height in the window.
std::vector<std::pair<std::string, double>> keysShown(const JSONValue& tree) {
  std::vector<std::pair<std::string, double>> shown;
  const JSONValue* list = named(tree, "shortcutsList");
  if (!list) return shown;
  const double top = list->value("y", 0.0), bottom = top + list->value("height", 0.0);
  (void)findItem(tree, [&](const JSONValue& n) {
    const std::string name = n.value("objectName", "");
    const double y = n.value("y", 0.0);
    if (name.rfind("shortcutKeys-", 0) == 0 && y >= top && y + n.value("height", 0.0) <= bottom)
      shown.emplace_back(name, y);
    return false;
  });
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return shown;
}

// Tabbed down the list, then scrolled back up with the wheel, away from the
// key that holds the keyboard: the main window taking the keyboard and the
// settings window taking it back to that key leave the list where the
// reader put it.
TEST(ShortcutsDesktop, TheListStaysWhereTheReaderScrolledItWhenTheKeyboardComesBackFromTheFilmsWindow) {
  DesktopSession desk;
  const std::string settings = shortcutsPane(desk);
  ASSERT_FALSE(settings.empty());
  std::optional<JSONValue> tree;
  ASSERT_TRUE(
      waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && named(*tree, "shortcutsPaneSearch"); }, 20s));
  clickIn(desk, settings, *named(*tree, "shortcutsPaneSearch"));
  const std::string first = keysShown(*tree).empty() ? "" : keysShown(*tree).front().first;
  ASSERT_FALSE(first.empty());
  // Down until the list's first key has gone above its sight.
  std::string held;
  for (int tab = 0; tab < 40; ++tab) {
    desk.keyTo(settings, "Tab");
    waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          return tree && !keyboardAt(*tree).empty() && keyboardAt(*tree) != held;
        },
        5s);
    if (!tree) continue;
    held = keyboardAt(*tree);
    if (held.rfind("shortcutKeys-", 0) == 0 && !keysShown(*tree).empty() && keysShown(*tree).front().first != first)
      break;
  }
  ASSERT_TRUE(tree && !keysShown(*tree).empty() && keysShown(*tree).front().first != first)
      << "Tab never took the list down";
  const JSONValue* list = named(*tree, "shortcutsList");
  ASSERT_TRUE(list);
  const auto [x, y] = centre(*list);
  // Back to the top, the key with the keyboard out of sight below.
  std::vector<std::pair<std::string, double>> before;
  for (int turn = 0; turn < 30; ++turn) {
    ChildRun wheel =
        desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(x), std::to_string(y), "click", "4"});
    ASSERT_EQ(wheel.termination.status, 0) << wheel.errors;
    tree = desk.windowItems("Shortcuts");
    if (tree && !keysShown(*tree).empty() && keysShown(*tree).front().first == first) break;
  }
  // The list glides on after a turn: it stands once two trees agree.
  const auto standing = [&](std::vector<std::pair<std::string, double>>& shown) {
    return waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          if (!tree) return false;
          const auto now = keysShown(*tree);
          const bool still = !now.empty() && now == shown;
          shown = now;
          return still;
        },
        20s);
  };
  ASSERT_TRUE(standing(before));
  ASSERT_EQ(before.front().first, first) << "the wheel never took the list back to its top";
  ASSERT_TRUE(std::none_of(before.begin(), before.end(), [&](const auto& k) { return k.first == held; }))
      << held << " is still in sight";

  ASSERT_TRUE(desk.focusOn(desk.window));
  ASSERT_TRUE(waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && keyboardAt(*tree).empty(); }, 20s))
      << "the settings window kept the keyboard";
  ASSERT_TRUE(desk.focusOn(settings));
  ASSERT_TRUE(waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && keyboardAt(*tree) == held; }, 20s))
      << "the keyboard never came back";
  std::vector<std::pair<std::string, double>> after;
  ASSERT_TRUE(standing(after));
  EXPECT_EQ(after, before) << "the list went back to " << held;
}

// The stored overrides, as the interface file has them; nothing when none.
std::optional<JSONValue> overrides(const fs::path& file) {
  auto bytes = SettingsStore(file).data("shortcutOverrides");
  if (!bytes) return std::nullopt;
  try {
    return JSONValue::parse(std::string(bytes->begin(), bytes->end()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TEST(ShortcutsDesktop, RestoreDefaultsAsksThenCancelKeepsTheKeysAndRestoreClearsThem) {
  DesktopSession desk;
  const fs::path file = desk.root / "config" / "korvessan-app.json";
  const std::string settings = shortcutsPane(desk);
  ASSERT_FALSE(settings.empty());

  // A key of the director's own first: X for Draw a box.
  // Found first, so its row stands in view.
  std::optional<JSONValue> tree = searchedForDraw(desk, settings);
  ASSERT_TRUE(tree) << "the search finds Draw a box alone";
  clickIn(desk, settings, *named(*tree, "shortcutKeys-region"));
  ASSERT_TRUE(waitFor(
      [&] {
        tree = desk.windowItems("Shortcuts");
        const JSONValue* box = tree ? named(*tree, "recordingText") : nullptr;
        return box && json::asString(json::member(*box, "text")) == "Press keys…";
      },
      20s));
  desk.run("xdotool", {"key", "x"});
  ASSERT_TRUE(waitFor([&] { return overrides(file) && overrides(file)->contains("region"); }, 20s));
  const JSONValue edited = *overrides(file);

  // The alert stands over the settings window that asked it, not behind it
  // over the film.
  auto ask = [&] {
    ASSERT_TRUE(
        waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && named(*tree, "restoreShortcuts"); }, 20s));
    std::optional<JSONValue> alert;
    for (int attempt = 0; attempt < 5 && !alert; ++attempt) {
      clickIn(desk, settings, *named(*tree, "restoreShortcuts"));
      waitFor(
          [&] {
            tree = desk.windowItems("Shortcuts");
            if (const JSONValue* a = tree ? named(*tree, "desktopAlert") : nullptr) alert = *a;
            return alert.has_value();
          },
          15s);
    }
    ASSERT_TRUE(alert) << "Restore defaults asked nothing over the settings window";
    EXPECT_FALSE(named(desk.items(), "desktopAlert")) << "the main window shows the alert too";
    const JSONValue* panel = named(*alert, "desktopAlertPanel");
    const JSONValue* root = named(*tree, "settingsTitleBar");
    ASSERT_TRUE(panel && root);
    EXPECT_GT(*json::asDouble((*panel)["y"]), *json::asDouble((*root)["y"]) + 28)
        << "the alert's panel stands below the window's own strip";
    EXPECT_LE(*json::asDouble((*panel)["x"]) + *json::asDouble((*panel)["width"]), 940)
        << "the alert's panel stands inside the settings window";
    const JSONValue* message = withText(*alert, "Restore all shortcuts to their defaults?");
    EXPECT_TRUE(message) << "the alert's question";
    const JSONValue* restore = named(*alert, "desktopAlertButton0");
    const JSONValue* cancel = named(*alert, "desktopAlertButton1");
    ASSERT_TRUE(restore && cancel);
    EXPECT_EQ(json::asString(json::member(*restore, "text")), "Restore Defaults");
    EXPECT_EQ(json::asString(json::member(*cancel, "text")), "Cancel");
  };
  // The alert holds the settings window's keyboard: Escape for Cancel and
  // Return for its default button.
  auto answer = [&](const char* key) {
    desk.keyTo(settings, key);
    EXPECT_TRUE(waitFor(
        [&] {
          tree = desk.windowItems("Shortcuts");
          return tree && !named(*tree, "desktopAlert");
        },
        20s))
        << "the alert stayed";
  };

  {
    SCOPED_TRACE("Cancel keeps the director's keys");
    ask();
    const fs::path shot = desk.root / "shots" / "restore-alert.png";
    EXPECT_EQ(desk.grab("root", shot), "");
    EXPECT_GT(fs::file_size(shot), 0u);
    keepShot(shot);
    answer("Escape");
    EXPECT_EQ(overrides(file), edited);
    tree = desk.windowItems("Shortcuts");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(named(*tree, "shortcutKeys-region") && holdsEdited(*tree)) << "the row still reads Edited";
  }
  {
    SCOPED_TRACE("Restore Defaults empties the stored table");
    ask();
    answer("Return");
    EXPECT_TRUE(waitFor(
        [&] {
          auto now = overrides(file);
          return !now || now->empty();
        },
        20s))
        << "the overrides stayed: " << overrides(file).value_or(JSONValue()).dump();
    EXPECT_TRUE(waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && !holdsEdited(*tree); }, 20s))
        << "a row still reads Edited";
  }
}

}  // namespace

namespace {

// "?" shows the keys over the window; its last line, clicked, opens
// Settings › Shortcuts. Opening it says nothing in the log (the session's
// end fails on any QML warning there).
TEST(ShortcutsDesktop, QuestionMarkShowsTheKeysAndItsLastLineOpensTheShortcutsPane) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  auto line = desk.keyUntil("question", [](const JSONValue& t) { return named(t, "shortcutsSettingsLine"); });
  ASSERT_TRUE(line) << "? showed no keys";
  const fs::path shot = desk.root / "shots" / "shortcuts-overlay.png";
  EXPECT_EQ(desk.grab(desk.window, shot), "");
  keepShot(shot);
  desk.click(*line);
  std::string settings;
  EXPECT_TRUE(waitFor([&] { return !(settings = desk.shownWindow("Shortcuts")).empty(); }, 30s))
      << "the line opened no Shortcuts pane";
  EXPECT_EQ(readFile(desk.root / "logs" / "Korvessan.log").find("ShortcutsOverlay.qml"), std::string::npos)
      << qtLines(readFile(desk.root / "logs" / "Korvessan.log"));
}

}  // namespace
