#include "app/snapshots/Probes.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace korvessan {
namespace {

using namespace testing;

TEST(RoomProbe, LinesAndRounds) {
  EXPECT_EQ(Probes::roundLine(1, "Dailies", 49.4), "round 1  Dailies       49 ms");
  EXPECT_EQ(Probes::roundLine(12, "Breakdown", 1234.6), "round 12  Breakdown   1235 ms");
  struct Case {
    const char* value;
    long long rounds;
  };
  for (auto c : {Case{nullptr, 3}, Case{"", 3}, Case{"+2", 2}, Case{"-1", -1}, Case{"0", 0}, Case{"2 ", 3},
                 Case{"x", 3}, Case{"+", 3}, Case{"99999999999999999999", 3}})
    EXPECT_EQ(Probes::rounds(c.value), c.rounds) << (c.value ? c.value : "(unset)");
}

TEST(RoomProbe, TwoRoundsOfDailiesThenCut) {
  SnapshotRun run;
  auto result = run.app({"--room-probe"}, {{"QT_QPA_PLATFORM", "offscreen"},
                                           {"ROOM_PROBE_ROUNDS", "+2"},
                                           {"ROOM_PROBE_ROOM", "cut"},
                                           {"ROOM_PROBE_SCRIPT", "script.json"}});
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << result.output;
  const std::regex shape(R"(round ([12])  (Dailies|Cut)( +) +\d+ ms)");
  const char* rooms[] = {"Dailies", "Cut", "Dailies", "Cut"};
  for (std::size_t i = 0; i < 4; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    EXPECT_EQ(m[1], std::to_string(i / 2 + 1));
    EXPECT_EQ(m[2], rooms[i]);
    EXPECT_EQ(lines[i].size(), std::string("round 1  Dailies   ").size() + 6 + 3) << lines[i];
  }
  // The missing prep model is named once.
  EXPECT_NE(result.errors.find("prep model"), std::string::npos);
}

TEST(RoomProbe, NoRoundBelowOne) {
  SnapshotRun run;
  auto result = run.app({"--room-probe"}, {{"QT_QPA_PLATFORM", "offscreen"}, {"ROOM_PROBE_ROUNDS", "0"}});
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
  EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace korvessan
