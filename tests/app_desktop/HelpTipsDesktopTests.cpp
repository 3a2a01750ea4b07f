// Help texts in the running korvessan-app on an X server of the test's own,
// driven by xdotool: the pointer resting on the room switcher's Cut shows
// its help as a tooltip; pressing Cut closes it and it stays away while the
// pointer rests there; moved off and back, it shows again.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace korvessan::help_tips_desktop {
namespace {

void eachItem(const JSONValue& node, const std::function<void(const JSONValue&)>& visit) {
  visit(node);
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children) eachItem(child, visit);
}

std::pair<int, int> middleOf(const JSONValue& item) {
  return {int(item.value("x", 0.0) + item.value("width", 0.0) / 2),
          int(item.value("y", 0.0) + item.value("height", 0.0) / 2)};
}

TEST(HelpTipsDesktop, ATipShowsUnderTheRestingPointerAndGivesWayToAPressUntilThePointerMoves) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 4);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  // An editor of the director's own: no setup sheet comes over the window.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  const std::string help = "Cut (Ctrl+4)";
  auto tipOnCut = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* cut = named(t, "room-cut");
    return cut && cut->value("toolTip", "") == "Cut (Ctrl+4)" ? cut : nullptr;
  };
  auto cut = desk.waitForItem([](const JSONValue& t) { return named(t, "room-cut"); });
  ASSERT_TRUE(cut);
  const auto at = middleOf(*cut);
  auto moveTo = [&](std::pair<int, int> p) {
    ChildRun r =
        desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(p.first), std::to_string(p.second)});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  };
  moveTo(at);
  if (!desk.waitForItem(tipOnCut, 20s)) {
    const JSONValue all = desk.items();
    eachItem(all, [](const JSONValue& n) {
      if (n.contains("toolTip") || n.value("objectName", "") == "room-cut" || n.value("hovered", false))
        std::cerr << "DEBUG " << n.value("type", "") << " " << n.value("objectName", "") << " "
                  << n.value("toolTip", "") << " " << n.value("x", 0.0) << "," << n.value("y", 0.0)
                  << " help=" << n.value("help", "") << std::endl;
    });
    FAIL() << "no tooltip \"" << help << "\" on the resting pointer at " << at.first << "," << at.second;
  }

  // A press on Cut: the tip goes, and stays gone while the pointer rests.
  desk.click(at);
  EXPECT_TRUE(waitFor([&] { return tipOnCut(desk.items()) == nullptr; }, 10s));
  const auto until = std::chrono::steady_clock::now() + 2500ms;
  while (std::chrono::steady_clock::now() < until) {
    EXPECT_EQ(tipOnCut(desk.items()), nullptr) << "the tip came back under the resting pointer";
    std::this_thread::sleep_for(250ms);
  }

  // Away and back: the tip shows again. The way back waits until the window
  // has seen the pointer leave: on a busy machine the two moves arrive as one.
  moveTo({at.first, at.second + 300});
  EXPECT_TRUE(waitFor(
      [&] {
        const JSONValue t = desk.items();
        const JSONValue* c = named(t, "room-cut");
        return c && !c->value("hovered", false);
      },
      30s))
      << "the window never saw the pointer leave Cut";
  moveTo(at);
  EXPECT_TRUE(desk.waitForItem(tipOnCut, 60s));
}

// In the Dailies room the sidebar's add button names what it adds.
TEST(HelpTipsDesktop, TheDailiesAddButtonSaysNewScene) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto [store, asset] = filmOfOneTake(desk.film, take, 4);
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto room = desk.waitForItem([](const JSONValue& t) { return named(t, "room-dailies"); });
  ASSERT_TRUE(room);
  desk.click(middleOf(*room));
  auto add = desk.waitForItem([](const JSONValue& t) { return named(t, "addScene"); });
  ASSERT_TRUE(add) << "the Dailies sidebar never showed";
  const auto at = middleOf(*add);
  ChildRun moved =
      desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(at.first), std::to_string(at.second)});
  EXPECT_EQ(moved.termination.status, 0) << moved.errors;
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* button = named(t, "addScene");
        return button && button->value("toolTip", "") == "New scene" ? button : nullptr;
      },
      20s))
      << "no tooltip New scene on the add button";
  const fs::path shot = desk.root / "shots" / "dailies-new-scene-tip.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
}

// In the breakdown, the pointer resting on the chip of the editor's open
// questions shows what pressing it does.
TEST(HelpTipsDesktop, TheBreakdownsQuestionChipSaysWhereItGoes) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->prep().importScript("INT. FERRY - DUSK\n\nMara stands at the rail.\n", "ferry.fountain", std::nullopt,
                               ScriptKind::script);
    store->prep().changeScript("OK", [](AVScript& s) { s.okAt = 1.7e9; });
    store->prep().changeBreakdown("Planned", [](Breakdown& b) {
      BreakdownSetup setup;
      setup.id = "setup-rail";
      setup.number = 1;
      setup.name = "The rail at dusk";
      b.setups = {setup};
      BreakdownShot shot;
      shot.id = "shot-rail";
      shot.code = "1A";
      shot.setupID = setup.id;
      shot.what = "Mara at the rail";
      shot.size = ShotSize::close;
      shot.seconds = 4;
      PrepQuestion asked;
      asked.id = "q-rail";
      asked.text = "Shoot it from the quay or the deck?";
      asked.choices = {{"quay", "From the quay", std::nullopt, std::nullopt},
                       {"deck", "From the deck", std::nullopt, std::nullopt}};
      shot.question = asked;
      b.shots = {shot};
      b.okAt = 1.7e9;
    });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto chip = desk.keyUntil("ctrl+2", [](const JSONValue& t) -> const JSONValue* {
    return named(t, "breakdownRoom") ? named(t, "questionChip") : nullptr;
  });
  ASSERT_TRUE(chip) << "the breakdown showed no question chip";
  const std::string help = "Go to the first shot the editor is asking about";
  const auto tipOnChip = [&](const JSONValue& t) -> const JSONValue* {
    const JSONValue* c = named(t, "questionChip");
    return c && c->value("toolTip", "") == help ? c : nullptr;
  };
  const auto at = middleOf(*chip);
  // A pointer that lands as the room still lays out is moved off and back.
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    for (const auto& p : {std::pair<int, int>{at.first, at.second + 200}, at}) {
      ChildRun moved = desk.run(
          "xdotool", {"mousemove", "--window", desk.window, std::to_string(p.first), std::to_string(p.second)});
      EXPECT_EQ(moved.termination.status, 0) << moved.errors;
    }
    shown = desk.waitForItem(tipOnChip, attempt == 0 ? 20s : 10s).has_value();
  }
  EXPECT_TRUE(shown) << "no tooltip \"" << help << "\" on the question chip";
  const fs::path shot = desk.root / "shots" / "breakdown-question-chip-tip.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
}

}  // namespace
}  // namespace korvessan::help_tips_desktop
