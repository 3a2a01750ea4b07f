// The system's own sheets in the running korvessan-app leave the titlebar
// and the banners under it in reach: with the missing-footage sheet up, its
// scrim and card start below the banner, the banner's button still presses
// and a titlebar tip still shows.
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace korvessan::sheets_titlebar_desktop {
namespace {

void shot(const DesktopSession& desk, const std::string& name) {
  const fs::path file = desk.root / "shots" / (name + ".png");
  EXPECT_EQ(desk.grab("root", file), "");
  keepShot(file);
}

const JSONValue* titled(const JSONValue& tree, const std::string& title) {
  return findItem(tree, [&](const JSONValue& n) { return json::asString(json::member(n, "title")) == title; });
}

// The scrim of the sheet named `sheet`, and its card.
std::pair<const JSONValue*, const JSONValue*> sheetParts(const JSONValue& tree, const std::string& sheet) {
  const JSONValue* frame = named(tree, sheet);
  if (!frame) return {nullptr, nullptr};
  return {named(*frame, "scrim"), named(*frame, "panel")};
}

// The first item under `from` that carries a help text.
const JSONValue* withHelp(const JSONValue& from) {
  return findItem(from, [](const JSONValue& n) { return !n.value("help", "").empty() && n.value("visible", true); });
}

TEST(SheetsTitlebarDesktop, TheSystemSheetsLeaveTheTitlebarAndTheBannersInReach) {
  DesktopSession desk({"Shoot"});
  const fs::path take = desk.root / "Shoot" / "A001.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "desktop-test", "{}", "Import", [&](Project& p) { p.assets.push_back(asset); });
  }
  // Gone from where the film knew it: the missing-footage banner shows.
  fs::remove(take);
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return titled(t, "1 take is missing."); }))
      << "no missing-footage banner";

  {
    SCOPED_TRACE("the missing-footage sheet starts under the banner, which stays in reach");
    bool up = false;
    for (int click = 0; click < 4 && !up; ++click) {
      auto find = desk.waitForItem([](const JSONValue& t) { return withText(t, "Find footage…"); });
      ASSERT_TRUE(find);
      desk.click(*find);
      up = desk.shows([](const JSONValue& t) { return named(t, "relinkSheet"); }, 15s);
    }
    if (!up) shot(desk, "no-relink-sheet");
    ASSERT_TRUE(up) << "no relink sheet";
    const JSONValue tree = desk.items();
    auto [scrim, card] = sheetParts(tree, "sheet-relink");
    ASSERT_TRUE(scrim && card);
    const JSONValue* bar = named(tree, "titlebar");
    ASSERT_TRUE(bar);
    // The titlebar's 52 and the missing banner's 36.
    const double top = bar->value("y", 0.0);
    EXPECT_EQ(scrim->value("y", 0.0), top + 88);
    EXPECT_EQ(card->value("y", 0.0), top + 88);
    shot(desk, "relink-sheet");
    // The banner's button takes its click and the sheet stays: nothing dismissed it.
    auto find = desk.waitForItem([](const JSONValue& t) { return withText(t, "Find footage…"); });
    ASSERT_TRUE(find);
    desk.click(*find);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(named(desk.items(), "relinkSheet")) << "a click on the banner closed the sheet";
    // The pointer resting on a titlebar control shows its tip over the sheet.
    const JSONValue* helped = withHelp(*bar);
    ASSERT_TRUE(helped) << "nothing in the titlebar carries a help text";
    const std::string name = helped->value("objectName", "");
    ASSERT_FALSE(name.empty());
    const auto at = centre(*helped);
    desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(at.first), std::to_string(at.second)});
    EXPECT_TRUE(desk.waitForItem(
        [&](const JSONValue& t) -> const JSONValue* {
          const JSONValue* item = named(t, name);
          return item && !item->value("toolTip", "").empty() ? item : nullptr;
        },
        20s))
        << "no tip on " << name << " while the sheet is up";
    desk.key("Escape");
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "relinkSheet") ? nullptr : &t; }, 20s));
  }
}

}  // namespace
}  // namespace korvessan::sheets_titlebar_desktop
