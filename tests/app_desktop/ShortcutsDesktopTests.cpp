// The Shortcuts pane in the running korvessan-app on an X server of the
// test's own: the search finds "Draw a box", a click on its keys records,
// and the next key press is stored in "shortcutOverrides" of the interface
// file, never reaching the search field.
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <chrono>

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

TEST(ShortcutsDesktop, RecordingAKeyStoresItInTheInterfaceFile) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  const std::string shortcuts = desk.keyUntilWindow("ctrl+8", "Shortcuts", settings);
  ASSERT_EQ(shortcuts, settings) << "Ctrl+8 shows Shortcuts";

  std::optional<JSONValue> tree;
  ASSERT_TRUE(
      waitFor([&] { return (tree = desk.windowItems("Shortcuts")) && named(*tree, "shortcutsPaneSearch"); }, 20s));
  clickIn(desk, settings, *named(*tree, "shortcutsPaneSearch"));
  desk.run("xdotool", {"type", "--delay", "60", "draw"});
  ASSERT_TRUE(waitFor(
      [&] {
        tree = desk.windowItems("Shortcuts");
        const JSONValue* search = tree ? named(*tree, "shortcutsPaneSearch") : nullptr;
        return search && json::asString(json::member(*search, "text")) == "draw" &&
               named(*tree, "shortcutKeys-region") && !named(*tree, "shortcutKeys-commandMenu");
      },
      20s))
      << "the search finds Draw a box alone";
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

}  // namespace
