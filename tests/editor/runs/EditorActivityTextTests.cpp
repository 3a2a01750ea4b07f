// The activity popover's words: ages, past forms, read-back outcomes, the
// spend, the collapsed list and the stuck hint, at their edges.

#include "editor/runs/EditorActivityText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace korvessan;
namespace T = EditorActivityText;

TEST(ActivityText, AgesTruncateToTheirUnit) {
  const double now = 1'000'000;
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "now"},     {4.99, "now"}, {-30, "now"},     {5, "5 s"},    {42.7, "42 s"},
      {59.9, "59 s"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1 h"}, {7300, "2 h"},
  };
  for (const auto& [d, expected] : cases) {
    SCOPED_TRACE(d);
    EXPECT_EQ(T::ago(now - d, now), expected);
  }
  EXPECT_EQ(T::ago(std::nan(""), now), "now");
  EXPECT_EQ(T::ago(now, std::nan("")), "now");
  // A moment from far past any clock still reads in whole hours.
  EXPECT_EQ(T::ago(-std::numeric_limits<double>::infinity(), now), "9000000000000000 h");
  EXPECT_EQ(T::ago(-1e300, now), "9000000000000000 h");
}

TEST(ActivityText, EveryPresentFormHasItsPast) {
  const auto& table = T::pastTable();
  EXPECT_EQ(table.size(), 41u);
  std::set<std::string_view> seen;
  for (const auto& [present, past] : table) {
    SCOPED_TRACE(std::string(present));
    EXPECT_TRUE(seen.insert(present).second);
    EXPECT_EQ(T::past(present), past);
    EXPECT_EQ(T::past(std::string(present) + " scene 2"), std::string(past) + " scene 2");
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Reading back", "Read back"},    {"Reading the notes", "Reading the notes"},
      {"Reading", "Reading"},           {"Cutting the opening", "Cut the opening"},
      {"Listening to", "Listening to"}, {"", ""},
      {"trimming", "trimming"},         {"Trimming  twice", "Trimmed  twice"},
  };
  for (const auto& [verb, expected] : cases) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(T::past(verb), expected);
  }
}

TEST(ActivityText, TitlesFollowTheJob) {
  EXPECT_EQ(T::title(EditorJob::turnover, 2, "Launch"), "Cutting Cut 3");
  EXPECT_EQ(T::title(EditorJob::finish, 0, std::nullopt), "Finishing Film");
  EXPECT_EQ(T::title(EditorJob::finish, 0, "Launch film"), "Finishing Launch film");
  EXPECT_EQ(T::title(EditorJob::logFootage, 0, std::nullopt), "Logging footage");
  EXPECT_EQ(T::title(EditorJob::assemble, 0, std::nullopt), "Building the assembly");
  EXPECT_EQ(T::title(EditorJob::style, 0, std::nullopt), "Making a style");
  EXPECT_EQ(T::title(EditorJob::technique, 0, std::nullopt), "Learning a technique");
  EXPECT_EQ(T::title(EditorJob::script, 0, std::nullopt), "Writing the picture");
  EXPECT_EQ(T::title(EditorJob::breakdown, 0, std::nullopt), "Breaking down the script");
}

TEST(ActivityText, AReadBackTellsItsOutcomeOnlyWhenApproved) {
  Turnover approved;
  approved.id = "t-ok";
  approved.readBackApproved = true;
  Turnover adjusted = approved;
  adjusted.id = "t-adj";
  adjusted.adjustments = {{"note-1", "a"}, {"note-2", "b"}};
  Turnover pending;
  pending.id = "t-wait";
  const std::vector<Turnover> turnovers = {approved, adjusted, pending};
  EditorActivity row;
  row.verb = "Reading back";
  struct Case {
    std::optional<std::string> rowTurnover, runTurnover;
    std::string verb;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"t-ok", std::nullopt, "Reading back", "you said OK"},
      {std::nullopt, "t-adj", "Reading back", "you adjusted 2"},
      {"t-ok", "t-adj", "Reading back", "you said OK"},  // the row's own turnover wins
      {"t-wait", std::nullopt, "Reading back", std::nullopt},
      {std::nullopt, std::nullopt, "Reading back", std::nullopt},
      {"t-gone", std::nullopt, "Reading back", std::nullopt},
      {"t-ok", std::nullopt, "Reading", std::nullopt},
      {"t-ok", std::nullopt, "Read back", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.rowTurnover.value_or("-") + " " + c.runTurnover.value_or("-"));
    row.turnoverID = c.rowTurnover;
    row.verb = c.verb;
    EXPECT_EQ(T::suffix(row, c.runTurnover, turnovers), c.expected);
  }
}

TEST(ActivityText, SpendListAndStuckHintEdges) {
  EXPECT_EQ(T::spend(1.234), "$1.23");
  EXPECT_EQ(T::spend(0.84), "$0.84");
  EXPECT_EQ(T::spend(0.0), std::nullopt);
  EXPECT_EQ(T::spend(std::nullopt), std::nullopt);
  EXPECT_EQ(T::spend(-2.0), std::nullopt);
  EXPECT_EQ(T::spend(std::nan("")), std::nullopt);

  EXPECT_EQ(T::shownCount(6, false), 6u);
  EXPECT_FALSE(T::offersShowAll(6, false));
  EXPECT_EQ(T::shownCount(7, false), 6u);
  EXPECT_TRUE(T::offersShowAll(7, false));
  EXPECT_EQ(T::shownCount(7, true), 7u);
  EXPECT_FALSE(T::offersShowAll(7, true));
  EXPECT_EQ(T::shownCount(0, false), 0u);

  const double now = 5000;
  EXPECT_EQ(T::stuckHint(EditorRunState::working, now - 600, now),
            "This step has taken 10 min. If nothing moves in a few minutes, Stop and turn over again.");
  EXPECT_TRUE(T::stuckHint(EditorRunState::starting, now - 601, now));
  EXPECT_FALSE(T::stuckHint(EditorRunState::working, now - 599, now));
  EXPECT_FALSE(T::stuckHint(EditorRunState::paused, now - 4000, now));
  EXPECT_FALSE(T::stuckHint(EditorRunState::failed, now - 4000, now));
  EXPECT_FALSE(T::stuckHint(EditorRunState::working, std::nullopt, now));
}

TEST(ActivityText, RowsReadAsTheyAreSpoken) {
  EditorActivity a;
  a.verb = "Trimming";
  a.object = "scene 1";
  a.detail = "−4.2 s";
  auto done = T::row(a, false, "5 min", "you said OK");
  EXPECT_EQ(done.verb, "Trimmed");
  EXPECT_EQ(done.extras, "−4.2 s · you said OK");
  EXPECT_EQ(done.label, "5 min ago: Trimmed scene 1, −4.2 s, you said OK");
  a.detail.reset();
  auto going = T::row(a, true, "12 s", std::nullopt);
  EXPECT_EQ(going.verb, "Trimming");
  EXPECT_EQ(going.extras, "");
  EXPECT_EQ(going.label, "Now, for 12 s: Trimming scene 1");
  EXPECT_EQ(T::row(a, true, "now", std::nullopt).label, "Now: Trimming scene 1");
}
