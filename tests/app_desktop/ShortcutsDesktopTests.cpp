// The Shortcuts pane in the running korvessan-app on an X server of the
// test's own: the search finds "Draw a box", a click on its keys records,
// and the next key press is stored in "shortcutOverrides" of the interface
// file, never reaching the search field; "Restore defaults" asks first in
// an alert over the settings window, answered by its keys there: Escape
// (Cancel) keeps the keys and Return ("Restore Defaults") empties the
// stored table. From the keyboard alone, a key recorded leaves the keyboard
// on its row, and Tab keeps each key it reaches in the list's sight.
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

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
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  const std::string shortcuts = desk.keyUntilWindow("ctrl+8", "Shortcuts", settings);
  ASSERT_EQ(shortcuts, settings) << "Ctrl+8 shows Shortcuts";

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
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+8", "Shortcuts", settings), settings);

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
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+8", "Shortcuts", settings), settings);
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
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const fs::path file = desk.root / "config" / "korvessan-app.json";

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+8", "Shortcuts", settings), settings);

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
