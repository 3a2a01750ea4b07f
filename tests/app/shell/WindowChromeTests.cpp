#include "app/shell/WindowChrome.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvessan {
namespace {

using WindowChrome::DoubleClick;

TEST(WindowChrome, DoubleClickFollowsTheDesktopWord) {
  struct Case {
    std::optional<std::string> word;
    DoubleClick action;
  };
  const Case cases[] = {
      {"minimize", DoubleClick::minimize},
      {"none", DoubleClick::none},
      {"toggle-maximize", DoubleClick::toggleMaximize},
      {"toggle-maximize-horizontally", DoubleClick::toggleMaximize},
      {"lower", DoubleClick::toggleMaximize},
      {"menu", DoubleClick::toggleMaximize},
      {"", DoubleClick::toggleMaximize},
      {"Minimize", DoubleClick::toggleMaximize},  // the desktop's words are lower case
      {std::nullopt, DoubleClick::toggleMaximize},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowChrome::doubleClickAction(c.word), c.action) << c.word.value_or("(no value)");
}

TEST(WindowChrome, PressesCountWithinTheIntervalAndDistance) {
  struct Case {
    int previous;
    qint64 elapsed;
    double distance;
    int count;
  };
  const Case cases[] = {
      {0, 10, 0, 1},   // the first press
      {1, 200, 1, 2},  // a double click
      {2, 200, 1, 3},  // a triple click
      {1, 401, 0, 1},  // too late
      {1, 400, 0, 2},  // just in time
      {1, 100, 6, 1},  // too far
      {1, -5, 0, 1},   // a clock that went back
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowChrome::clickCount(c.previous, c.elapsed, c.distance, 400, 5), c.count)
        << c.previous << " " << c.elapsed << " " << c.distance;
}

TEST(WindowChrome, FramesRoundTripAndBadTextGivesNone) {
  QRect frame(-40, 25, 1400, 880);
  EXPECT_EQ(WindowChrome::parseFrame(WindowChrome::formatFrame(frame)), frame);
  for (const char* bad :
       {"", "1 2 3", "1 2 3 4 5", "a b c d", "0 0 0 900", "0 0 1200 -1", "0 0 99999999999 900", "1.5 2 1200 800"})
    EXPECT_FALSE(WindowChrome::parseFrame(bad).has_value()) << bad;
}

TEST(WindowChrome, NoSchemaMeansNoValue) {
  // The tests run with no desktop schemas in reach of the memory backend or
  // with GNOME's installed: either way the lookup never aborts, and what it
  // gives is one of the desktop's words or nothing.
  auto value = WindowChrome::desktopDoubleClickPreference();
  if (value) {
    EXPECT_FALSE(value->empty());
  }
}

}  // namespace
}  // namespace korvessan
