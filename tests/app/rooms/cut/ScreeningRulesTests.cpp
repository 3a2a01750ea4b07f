// The screening's pure decisions, as tables: the idle time, the keys, the
// shuttle rates, the strip's x, moving by scenes, the mark rule and texts.

#include "app/rooms/cut/ScreeningRules.hpp"

#include <gtest/gtest.h>

#include <Qt>

#include <cmath>
#include <limits>

using namespace korvessan;
using namespace korvessan::ScreeningRules;

namespace {

// The id is the start cut to whole seconds, so scene(10, 20) is "s10", and scenes starting within
// the same second would share an id.
StripScene scene(double start, double end) {
  StripScene s;
  s.id = "s" + std::to_string(int(start));
  s.start = start;
  s.end = end;
  return s;
}

}  // namespace

// With nothing stored, or with a boolean, the answer is 2. Stored numbers come back unchanged,
// zero and negatives included. Text is read through its digits and dots: "3 seconds" gives 3,
// while text that holds no single decimal, such as "soon" or "1.2.3", gives 0 and not 2. That 0
// matters, because the stage takes zero or less as never hiding the controls.
TEST(ScreeningRules, HideAfterReadsNumbersTextAndFallsBackToTwo) {
  struct Row {
    std::optional<SettingsStore::Value> stored;
    double expected;
  };
  const Row rows[] = {
      {std::nullopt, 2},
      {SettingsStore::Value(3.5), 3.5},
      {SettingsStore::Value(std::int64_t(4)), 4},
      {SettingsStore::Value(0.0), 0},
      {SettingsStore::Value(-1.0), -1},
      {SettingsStore::Value(std::string("3 seconds")), 3},
      {SettingsStore::Value(std::string("-1.5s")), 1.5},  // the minus is no number character
      {SettingsStore::Value(std::string("1.")), 1},
      {SettingsStore::Value(std::string(".5")), 0.5},
      {SettingsStore::Value(std::string("soon")), 0},
      {SettingsStore::Value(std::string("")), 0},
      {SettingsStore::Value(std::string("1.2.3")), 0},
      {SettingsStore::Value(std::string(".")), 0},
      {SettingsStore::Value(std::string("\xd9\xa3")), 0},  // ARABIC-INDIC THREE: a number, not a decimal
      {SettingsStore::Value(true), 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_DOUBLE_EQ(hideAfter(row.stored), row.expected);
  }
}

// The control and typing flags outrank the key: Space with control held, or Escape while typing,
// is ignored even though either key alone is handled. Text is compared in lower case, so "N" with
// shift still marks, whereas shift does change the arrows from seeking to moving by scenes.
TEST(ScreeningRules, KeysMatchByKeyOrLowercasedTextAndLeaveControlCombinationsAlone) {
  struct Row {
    int key;
    const char* text;
    bool shift;
    bool control;
    bool typing;
    KeyDecision expected;
  };
  // Both of these leave the key unhandled with no action; only the last field differs. It is true
  // for a key such as X or Up, which the screening has no use for but which still brings the
  // controls back.
  const KeyDecision ignored{false, KeyAction::none, false};
  const KeyDecision wakes{false, KeyAction::none, true};
  auto handled = [](KeyAction a) { return KeyDecision{true, a, false}; };
  const Row rows[] = {
      {Qt::Key_Space, " ", false, false, false, handled(KeyAction::togglePlayback)},
      {Qt::Key_Escape, "\x1b", false, false, false, handled(KeyAction::end)},
      {Qt::Key_Left, "", false, false, false, handled(KeyAction::seekBack)},
      {Qt::Key_Left, "", true, false, false, handled(KeyAction::previousScene)},
      {Qt::Key_Right, "", false, false, false, handled(KeyAction::seekForward)},
      {Qt::Key_Right, "", true, false, false, handled(KeyAction::nextScene)},
      {Qt::Key_N, "n", false, false, false, handled(KeyAction::mark)},
      {Qt::Key_N, "N", true, false, false, handled(KeyAction::mark)},
      {Qt::Key_J, "j", false, false, false, handled(KeyAction::shuttleBack)},
      {Qt::Key_K, "k", false, false, false, handled(KeyAction::stop)},
      {Qt::Key_L, "L", true, false, false, handled(KeyAction::shuttleForward)},
      {Qt::Key_F, "f", false, false, false, handled(KeyAction::fullScreen)},
      {Qt::Key_W, "w", false, false, false, handled(KeyAction::end)},
      {Qt::Key_N, "n", false, true, false, ignored},  // Ctrl-N or Meta-N: the menus'
      {Qt::Key_Space, " ", false, true, false, ignored},
      {Qt::Key_N, "n", false, false, true, ignored},  // typing
      {Qt::Key_Escape, "\x1b", false, false, true, ignored},
      {Qt::Key_X, "x", false, false, false, wakes},
      {Qt::Key_Up, "", false, false, false, wakes},
      {Qt::Key_F1, "", false, false, false, wakes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("key ") + std::to_string(row.key) + " text '" + row.text + "'");
    EXPECT_EQ(decideKey({row.key, row.text, row.shift, row.control}, row.typing), row.expected);
  }
}

// The rate returned by one press is the input of the next, so the order of the two loops is part
// of the test.
TEST(ScreeningRules, ShuttleRatesDoubleToFourThenHold) {
  float rate = 1;  // playing forwards
  std::vector<float> back;
  // Starting from 1 forwards, the first press turns round to -1 instead of slowing down; the next
  // two double it to -2 and -4, and the fourth holds at -4.
  for (int i = 0; i < 4; ++i) back.push_back(rate = shuttleBack(true, rate));
  EXPECT_EQ(back, (std::vector<float>{-1, -2, -4, -4}));
  std::vector<float> forward;
  // The rate is still -4 from the loop above, so the first press here also shows that a change of
  // direction starts again at 1.
  for (int i = 0; i < 4; ++i) forward.push_back(rate = shuttleForward(true, rate));
  EXPECT_EQ(forward, (std::vector<float>{1, 2, 4, 4}));
  // Paused, either key starts at one.
  EXPECT_EQ(shuttleBack(false, -2), -1);
  // The old rate of 4 is disregarded because nothing is playing. On the next line, a slow 0.5 that
  // is playing forwards goes to 1.
  EXPECT_EQ(shuttleForward(false, 4), 1);
  EXPECT_EQ(shuttleForward(true, 0.5f), 1);
}

// Two scenes in 202 points leave 200 after one 2-point gap, which is 10 points a second over 20
// seconds. The scenes then cover 0 to 100 and 102 to 202, so t = 5 lands at 50. The instant 10
// belongs to the second scene and lands at 102, not 100. With a duration of 40 the scale halves to
// 5 points a second, and t = 5 lands at 25.
TEST(ScreeningRules, StripXLaysScenesSideBySideWithGaps) {
  const std::vector<StripScene> two = {scene(0, 10), scene(10, 20)};
  struct Row {
    double t;
    std::vector<StripScene> scenes;
    double duration;
    double width;
    double expected;
  };
  const Row rows[] = {
      {5, two, 20, 202, 50},
      {10, two, 20, 202, 102},  // the second scene's start, after the gap
      {25, two, 20, 202, 202},  // past the end: the last scene's right edge
      {-3, two, 20, 202, 0},    // before the first scene
      {0, {}, 0, 100, 0},       // no scenes, no length: a total of 0.001
      {5, {}, 10, 100, 50},
      {15, {scene(0, 10), scene(20, 30)}, 30, 302, 102},  // in a gap: the later scene's left edge
      {5, two, 40, 202, 25},                              // a longer duration than the scenes
      {1, {scene(2, 2)}, 0, 1, 0},                        // a scene of no length and a strip too narrow
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.t);
    // The positions come out of divisions, so they are compared within a small tolerance and not
    // exactly.
    EXPECT_NEAR(stripX(row.t, row.scenes, row.duration, row.width), row.expected, 1e-9);
  }
}

// Going back depends on how far into the scene the playhead is. At 10.5 it is half a second into
// the second scene and jumps to 0; at 13 it is three seconds in and returns to 10. A position past
// the end counts as being in the last scene, so 35 goes back to 20 and has nowhere to go forwards.
TEST(ScreeningRules, JumpSceneGoesBackToTheSceneStartOrByOneWithoutWrapping) {
  const std::vector<StripScene> three = {scene(0, 10), scene(10, 20), scene(20, 30)};
  struct Row {
    std::vector<StripScene> scenes;
    double position;
    int by;
    std::optional<double> expected;
  };
  const Row rows[] = {
      {three, 10.5, -1, 0},            // within a second of the start: the previous scene
      {three, 13, -1, 10},             // further in: back to this scene's start
      {three, 0.5, -1, std::nullopt},  // the first scene's first second
      {three, 25, 1, std::nullopt},    // the last scene
      {three, 5, 1, 10},
      {three, 35, -1, 20},  // past the end: the last scene's start
      {three, 35, 1, std::nullopt},
      {{}, 5, 1, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.position) + " by " + std::to_string(row.by));
    // Comparing whole optionals keeps "no jump" apart from a jump to 0, and the table expects
    // both.
    EXPECT_EQ(jumpScene(row.scenes, row.position, row.by), row.expected);
  }
}

TEST(ScreeningRules, AMarkNearTheLastOneDoesNothingOrShowsItAgain) {
  struct Row {
    std::optional<double> last;
    double position;
    MarkChoice expected;
  };
  const Row rows[] = {
      {std::nullopt, 5, MarkChoice::drop}, {10, 10.3, MarkChoice::nothing},      {10, 9.7, MarkChoice::nothing},
      {10, 10.7, MarkChoice::showLast},    {10, 9.3, MarkChoice::showLast},      {10, 11, MarkChoice::drop},
      {10, 9, MarkChoice::drop},           {std::nan(""), 10, MarkChoice::drop},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.position);
    EXPECT_EQ(markChoice(row.last, row.position), row.expected);
  }
}

// Fractions are cut off, not rounded, so 59.9 is still 59 seconds. Minutes never turn into hours:
// 3725 is 62 times 60 plus 5, spoken as "62 minutes 5", with no unit after the seconds. Negative
// and NaN times are spoken as zero.
TEST(ScreeningRules, SpokenTimesAndMarkCounts) {
  const std::pair<double, const char*> spokenRows[] = {
      {-5, "0 seconds"},           {0.9, "0 seconds"},    {1, "1 second"},      {42, "42 seconds"},
      {59.9, "59 seconds"},        {60, "1 minute"},      {61, "1 minute 1"},   {90, "1 minute 30"},
      {120, "2 minutes"},          {725, "12 minutes 5"}, {3600, "60 minutes"}, {3725, "62 minutes 5"},
      {std::nan(""), "0 seconds"},
  };
  // The time is streamed into the message so that a failure tells which row it came from.
  for (const auto& [seconds, words] : spokenRows) EXPECT_EQ(spoken(seconds), words) << seconds;
  EXPECT_EQ(markCount(0), "No marks");
  EXPECT_EQ(markCount(1), "1 mark");
  EXPECT_EQ(markCount(3), "3 marks");
}
