// The Cutting pane in the running korvessan-app on an X server of the
// test's own: the palette's "Loudness target" opens the settings window on
// Cutting and the row it names empties "settingsFlash" once it has lit, and
// a click on the handles stepper's "+" is in the interface file at once, as
// is Space on its "−" reached with Tab.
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

// What the application stored in its own file, read as another process would.
std::optional<SettingsStore::Value> storedPreference(const DesktopSession& desk, const std::string& key) {
  return SettingsStore(desk.root / "config" / "korvessan-app.json").value(key);
}

TEST(SettingsDesktop, ThePalettesLoudnessRowOpensCuttingLitAndTheStepperWritesTheHandles) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  desk.key("ctrl+k");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel"); })) << "Ctrl+K opened nothing";
  desk.type("Loudness target");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "commandRow" &&
             json::asString(json::member(n, "title")).value_or("").find("Loudness target") != std::string::npos &&
             json::asBool(json::member(n, "selected")) == true;
    });
  })) << "the loudness row isn't first";
  desk.key("Return");

  std::string settings;
  ASSERT_TRUE(waitFor([&] { return !(settings = desk.shownWindow("Cutting")).empty(); }, 30s))
      << "the palette opened no settings window on Cutting";
  EXPECT_NE(settings, desk.window);
  EXPECT_EQ(storedPreference(desk, "settingsTab"), std::optional<SettingsStore::Value>(std::string("cutting")));
  // Only a row that lit with that label empties the key again.
  EXPECT_TRUE(waitFor(
      [&] { return storedPreference(desk, "settingsFlash") == std::optional<SettingsStore::Value>(std::string()); },
      30s))
      << "no row lit for “Loudness target”";

  // The stepper's "+", where the settings window's own item tree has it.
  const fs::path tree = desk.tree.string() + ".Cutting";
  std::optional<JSONValue> plus;
  ASSERT_TRUE(waitFor(
      [&] {
        std::error_code ec;
        fs::remove(tree, ec);
        (void)desk.items();
        try {
          const JSONValue parsed = JSONValue::parse(readFile(tree));
          if (const JSONValue* found = named(parsed, "stepUp")) plus = *found;
        } catch (const std::exception&) {
        }
        return plus.has_value();
      },
      30s))
      << "the Cutting pane shows no stepper";
  const auto [x, y] = centre(*plus);
  bool written = false;
  for (int attempt = 0; attempt < 3 && !written; ++attempt) {
    ChildRun clicked =
        desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_EQ(clicked.termination.status, 0) << clicked.errors;
    written = waitFor([&] { return storedPreference(desk, "handleSeconds").has_value(); }, 10s);
  }
  ASSERT_TRUE(written) << "the click on + wrote nothing";
  EXPECT_EQ(storedPreference(desk, "handleSeconds"), std::optional<SettingsStore::Value>(2.5));
  EXPECT_EQ(desk.grab(settings, desk.root / "shots" / "cutting.png"), "");
}

// The handles stepper from the keyboard alone: Tab stops on its "−" first
// in the pane, then on its "+", and Space on "−" steps the handles down.
TEST(SettingsDesktop, TabReachesTheHandlesSteppersSegmentsAndSpaceSteps) {
  DesktopSession desk({"Settings"});
  desk.start();
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+4", "Cutting", settings), settings) << "Ctrl+4 shows Cutting";
  const auto keyboardAt = [&] {
    const auto tree = desk.windowItems("Cutting");
    const JSONValue* at =
        tree ? findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); }) : nullptr;
    return at ? at->value("objectName", "") : std::string();
  };
  ASSERT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Cutting");
        return tree && named(*tree, "stepDown");
      },
      20s));
  // A press that lands while the pane still fades in is passed over: Tab
  // again only while nothing holds the keyboard.
  std::string at;
  desk.pressUntil(
      "Tab", settings,
      [&](std::chrono::seconds limit) { return waitFor([&] { return !(at = keyboardAt()).empty(); }, limit); }, 3, 20s,
      DesktopSession::Again::whenPassedOver);
  ASSERT_EQ(at, "stepDown") << "Tab stopped elsewhere first";
  desk.keyTo(settings, "Tab");
  EXPECT_TRUE(waitFor([&] { return keyboardAt() == "stepUp"; }, 10s)) << "the second Tab isn't on +";
  desk.keyTo(settings, "shift+Tab");
  ASSERT_TRUE(waitFor([&] { return keyboardAt() == "stepDown"; }, 10s)) << "Shift+Tab isn't back on −";
  desk.keyTo(settings, "space");
  EXPECT_TRUE(
      waitFor([&] { return storedPreference(desk, "handleSeconds") == std::optional<SettingsStore::Value>(1.5); }, 20s))
      << "Space on − didn't step the handles from 2 s to 1.5 s";
}

}  // namespace
