// The rules under the kit's controls and overlays: where the slider's stops
// sit and what a pointer chooses, which toast buttons show, how each editor
// pill state reads and looks, and where the shimmer's light stands.
#include "app/kit/EditorPillLook.hpp"
#include "app/kit/KitOverlays.hpp"
#include "app/kit/ShimmerRing.hpp"
#include "app/kit/StopSliderGeometry.hpp"
#include "app/kit/ToastButtons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;

namespace {

TEST(StopSlider, PlacesStopsAndChoosesTheNearest) {
  namespace G = StopSliderGeometry;
  // One stop: one segment, the knob at the leading end.
  EXPECT_EQ(G::segments(1), 1);
  EXPECT_EQ(G::x(0, 1, 120), 8);
  // Four stops over 216 points of track.
  EXPECT_EQ(G::usable(232), 216);
  EXPECT_EQ(G::x(0, 4, 232), 8);
  EXPECT_EQ(G::x(1, 4, 232), 80);
  EXPECT_EQ(G::x(3, 4, 232), 224);
  // A track under 17 points is 1 point long, and nothing divides by zero.
  for (double w : {16.0, 12.0, 0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(G::usable(w), 1);
    EXPECT_TRUE(std::isfinite(G::x(1, 2, w)));
    int i = G::stopAt(100, w, 2);
    EXPECT_TRUE(i == 0 || i == 1);
  }
  EXPECT_EQ(G::usable(17), 1);
  EXPECT_EQ(G::usable(18), 2);

  struct Case {
    double x, width;
    int count, want;
  };
  const std::vector<Case> cases = {
      {8, 232, 4, 0},     // on the first stop
      {224, 232, 4, 3},   // on the last
      {44, 232, 4, 1},    // exactly halfway between 0 and 1: the later one
      {43.9, 232, 4, 0},  // just short of halfway
      {116, 232, 4, 2},   // halfway between 1 and 2
      {-300, 232, 4, 0},  // past the leading end
      {5000, 232, 4, 3},  // past the trailing end
      {100, 120, 1, 0},   // one stop: always that stop
      {-100, 120, 1, 0},  //
      {40, 160, 2, 0},    // two stops
      {80, 160, 2, 1},    // their halfway point
      {9, 12, 2, 1},      // a 1-point track: halfway is 8.5
      {8.4, 12, 2, 0},    //
      {std::numeric_limits<double>::infinity(), 232, 4, 3},
      {-std::numeric_limits<double>::infinity(), 232, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " of " + std::to_string(c.width) + ", " + std::to_string(c.count));
    EXPECT_EQ(G::stopAt(c.x, c.width, c.count), c.want);
  }
}

TEST(StopSlider, WritesOnlyADifferentStopWhileEnabled) {
  namespace G = StopSliderGeometry;
  struct Case {
    int i, count, selected;
    bool enabled;
    std::optional<int> want;
  };
  const std::vector<Case> cases = {
      {2, 4, 1, true, 2},              // another stop
      {1, 4, 1, true, std::nullopt},   // the stop already chosen writes nothing
      {0, 1, 0, true, std::nullopt},   // one stop, already chosen
      {0, 4, -1, true, 0},             // a selection that is no stop: the first stop is written
      {2, 4, 1, false, std::nullopt},  // disabled
      {4, 4, 1, true, std::nullopt},   // no such stop
      {-1, 4, 1, true, std::nullopt},  //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + " " + std::to_string(c.selected) + (c.enabled ? "" : " disabled"));
    EXPECT_EQ(G::choose(c.i, c.count, c.selected, c.enabled), c.want);
  }
  // A selection equal to no stop shows at the first stop.
  EXPECT_EQ(G::index(-1, 4), 0);
  EXPECT_EQ(G::index(2, 4), 2);
  EXPECT_EQ(G::index(7, 4), 0);
}

TEST(ToastCard, ShowsTheButtonsItWasGiven) {
  using R = ToastButton::Role;
  struct Case {
    std::string name;
    std::optional<std::string> actionTitle;
    bool hasAction;
    std::optional<std::string> secondTitle;
    bool hasSecond;
    std::vector<ToastButton> want;
  };
  const std::vector<Case> cases = {
      {"no action title", std::nullopt, true, std::nullopt, false, {{"Dismiss", R::dismiss}}},
      {"an action title without an action", "Watch", false, std::nullopt, false, {{"Dismiss", R::dismiss}}},
      {"an action", "Watch", true, std::nullopt, false, {{"Watch", R::action}}},
      {"a second title without a second action", "Open", true, "Undo", false, {{"Open", R::action}}},
      {"a second action without its title", "Open", true, std::nullopt, true, {{"Open", R::action}}},
      {"both, second first", "Show", true, "Undo", true, {{"Undo", R::second}, {"Show", R::action}}},
      {"a second beside Dismiss", std::nullopt, false, "Undo", true, {{"Undo", R::second}, {"Dismiss", R::dismiss}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toastButtons(c.actionTitle, c.hasAction, c.secondTitle, c.hasSecond), c.want);
  }
  // Titles from data pass verbatim.
  EXPECT_EQ(toastButtons("<b>Go</b>", true, std::nullopt, false)[0].title, "<b>Go</b>");
}

TEST(EditorPill, EachStateReadsAndLooksAsItShould) {
  using C = EditorPillState::Case;
  using M = EditorPillLook::Mark;
  using K = EditorPillLook::Capsule;
  using T = EditorPillLook::Meter;
  struct Case {
    EditorPillState state;
    bool open;
    std::string text;
    EditorPillLook look;
  };
  const std::string primary = "text.primary", secondary = "text.secondary", tertiary = "text.tertiary",
                    alert = "state.alert";
  const std::vector<Case> cases = {
      {EditorPillState::withText(C::readingBack, "Reading back"),
       false,
       "Reading back",
       {M::spinner, primary, K::shimmer, T::none, std::nullopt}},
      {EditorPillState::withText(C::working, "Cutting", 0.4),
       false,
       "Cutting",
       {M::spinner, primary, K::shimmer, T::working, 0.4}},
      {EditorPillState::withText(C::working, "Cutting"),
       false,
       "Cutting",
       {M::spinner, primary, K::shimmer, T::working, std::nullopt}},
      {EditorPillState::counting(C::asks, 1),
       false,
       "1 question",
       {M::prismGem, "voice.agent", K::agent, T::none, std::nullopt}},
      {EditorPillState::counting(C::asks, 0),
       false,
       "0 questions",
       {M::prismGem, "voice.agent", K::agent, T::none, std::nullopt}},
      {EditorPillState::counting(C::asks, 2),
       false,
       "2 questions",
       {M::prismGem, "voice.agent", K::agent, T::none, std::nullopt}},
      {EditorPillState::counting(C::cant, 1), false, "Can't do 1", {M::redGem, alert, K::alert, T::none, std::nullopt}},
      {EditorPillState::withText(C::assembling, "Assembling", 0.7),
       false,
       "Assembling",
       {M::spinner, primary, K::shimmer, T::assembling, 0.7}},
      {EditorPillState::withText(C::cutReady, "Cut ready"),
       false,
       "Cut ready",
       {M::prismGem, primary, K::strong, T::none, std::nullopt}},
      {EditorPillState::counting(C::looking, 3, 12),
       false,
       "Looking at footage · 3 of 12",
       {M::spinner, primary, K::shimmer, T::looking, 0.25}},
      {EditorPillState::counting(C::listening, 2, 0),
       false,
       "Listening · 2 of 0",
       {M::spinner, primary, K::shimmer, T::listening, 2.0}},
      {EditorPillState::counting(C::listening, 1, 1),
       false,
       "Listening · 1 of 1",
       {M::spinner, primary, K::shimmer, T::listening, 1.0}},
      {EditorPillState::withText(C::readyToCut, "Ready to cut"),
       false,
       "Ready to cut",
       {M::dimGem, primary, K::strong, T::none, std::nullopt}},
      {EditorPillState::of(C::ready), false, "Ready", {M::dimGem, secondary, K::quiet, T::none, std::nullopt}},
      {EditorPillState::of(C::ready), true, "Ready", {M::prismGem, primary, K::strongPressed, T::none, std::nullopt}},
      {EditorPillState::of(C::waiting),
       false,
       "Waiting for the editor",
       {M::dimGem, secondary, K::quiet, T::none, std::nullopt}},
      {EditorPillState::of(C::readBackReady),
       false,
       "Read-back ready",
       {M::prismGem, primary, K::agent, T::none, std::nullopt}},
      {EditorPillState::of(C::stopped), false, "Stopped", {M::redGem, alert, K::alertWash, T::none, std::nullopt}},
      {EditorPillState::of(C::offline), false, "Offline", {M::wifi, tertiary, K::quiet, T::none, std::nullopt}},
      {EditorPillState::of(C::paused), false, "Paused", {M::pause, tertiary, K::quiet, T::none, std::nullopt}},
      {EditorPillState::of(C::needsFootage),
       false,
       "Waiting for footage",
       {M::redGem, alert, K::alert, T::none, std::nullopt}},
      {EditorPillState::of(C::notSetUp),
       false,
       "Editor not set up",
       {M::dimGem, secondary, K::quiet, T::none, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.open ? " (open)" : ""));
    EXPECT_EQ(c.state.words(), c.text);
    EXPECT_EQ(EditorPillLook::of(c.state, c.open), c.look);
    // Only ready depends on open, and the shimmer capsule's fill (drawn by
    // the view) alone besides.
    if (c.state.kind != C::ready) {
      EXPECT_EQ(EditorPillLook::of(c.state, !c.open), c.look);
    }
    // The views get the same reading through the map they are handed.
    auto shown = KitOverlays::pill(KitOverlays::pillState(c.state), c.open, "");
    EXPECT_EQ(shown["text"].toString().toStdString(), c.text);
    EXPECT_EQ(shown.contains("fraction"), c.look.fraction.has_value());
  }
  EXPECT_EQ(editorPillLabel(EditorPillState::of(C::waiting), EditorProgram::codex),
            "Editor on Codex: Waiting for the editor");
  EXPECT_EQ(editorPillLabel(EditorPillState::of(C::ready), std::nullopt), "Editor: Ready");
  EXPECT_EQ(editorPillLabel(EditorPillState::counting(C::asks, 2), EditorProgram::gemini),
            "Editor on Gemini CLI: 2 questions");
  EXPECT_EQ(KitOverlays::pill(KitOverlays::pillState(EditorPillState::of(C::waiting)), false, "claudeCode")["label"]
                .toString()
                .toStdString(),
            "Editor on Claude Code: Waiting for the editor");
}

TEST(ShimmerBorder, TheLightTurnsOnceEveryTwoPointFourSeconds) {
  struct Case {
    double seconds, degrees;
  };
  for (const auto& c :
       std::vector<Case>{{0, 0}, {0.6, 90}, {1.2, 180}, {2.4, 0}, {2.4 * 1000 + 1.8, 270}, {-0.6, 270}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_NEAR(ShimmerRing::angleAt(c.seconds), c.degrees, 1e-6);
  }
  EXPECT_EQ(ShimmerRing::angleAt(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
