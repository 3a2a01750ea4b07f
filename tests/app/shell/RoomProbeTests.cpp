/*
 * Tests the room probe, which times switches between rooms, from two sides. Some cases call the
 * functions of Probes directly for line format, round count and the built-in film; the others read
 * the output of the application run with --room-probe. Those runs are started together once and
 * shared, and each case waits only for the one it reads.
 */
#include "app/models/FilmModel.hpp"
#include "app/snapshots/Probes.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Coding.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <sstream>

namespace korvessan {
namespace {

using namespace testing;

// The probe's runs of the application, started side by side on the first
// case that reads one: the probe's own fixed waits are most of each run.
struct ProbeRuns {
  // The task works on run through a reference, so a One must stay where it is. As result is
  // declared last it is destroyed first, and that waits for the task before run goes.
  struct One {
    SnapshotRun run;
    std::shared_future<ChildRun> result;
  };
  One twoRoundsOfCut, oneRound, noRound;
  ProbeRuns() {
    start(twoRoundsOfCut, {{"QT_QPA_PLATFORM", "offscreen"},
                           {"ROOM_PROBE_ROUNDS", "+2"},
                           {"ROOM_PROBE_ROOM", "cut"},
                           {"ROOM_PROBE_SCRIPT", "script.json"}});
    start(oneRound, {{"QT_QPA_PLATFORM", "offscreen"}, {"ROOM_PROBE_ROUNDS", "1"}});
    start(noRound, {{"QT_QPA_PLATFORM", "offscreen"}, {"ROOM_PROBE_ROUNDS", "0"}});
  }
  static void start(One& one, std::map<std::string, std::string> environment) {
    // The environment is captured by value, since the parameter is gone when start() returns.
    // launch::async gives each run its own thread; a deferred task would only begin at get(), one
    // after the other.
    one.result = std::async(std::launch::async, [&one, environment] {
                   return one.run.app({"--room-probe"}, environment);
                 }).share();
  }
};

const ChildRun& probeRun(ProbeRuns::One ProbeRuns::*which) {
  // Built on the first call, so a test selection that reads no run starts no application. It lasts
  // until the process ends, which keeps the returned reference valid. get() blocks until the
  // chosen run is over.
  static ProbeRuns runs;
  return (runs.*which).result.get();
}

TEST(RoomProbe, LinesAndRounds) {
  // The name fills ten columns and the rounded milliseconds are set right in six: "Dailies" gets
  // three spaces, then 49 gets four more.
  EXPECT_EQ(Probes::roundLine(1, "Dailies", 49.4), "round 1  Dailies       49 ms");
  EXPECT_EQ(Probes::roundLine(12, "Breakdown", 1234.6), "round 12  Breakdown   1235 ms");
  struct Case {
    const char* value;
    long long rounds;
  };
  // The whole text must be a number, with a sign allowed; a trailing space, a lone "+" or a value
  // too large for long long gives the default of 3. Zero and -1 are passed on as they are.
  for (auto c : {Case{nullptr, 3}, Case{"", 3}, Case{"+2", 2}, Case{"-1", -1}, Case{"0", 0}, Case{"2 ", 3},
                 Case{"x", 3}, Case{"+", 3}, Case{"99999999999999999999", 3}})
    EXPECT_EQ(Probes::rounds(c.value), c.rounds) << (c.value ? c.value : "(unset)");
}

TEST(RoomProbe, TwoRoundsOfDailiesThenCut) {
  const ChildRun& result = probeRun(&ProbeRuns::twoRoundsOfCut);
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
    // Two lines make a round: i = 0 and 1 belong to round 1, i = 2 and 3 to round 2.
    EXPECT_EQ(m[1], std::to_string(i / 2 + 1));
    EXPECT_EQ(m[2], rooms[i]);
    // 19 characters up to the end of the name column, 6 for the number and 3 for " ms" make 28,
    // whichever room is named.
    EXPECT_EQ(lines[i].size(), std::string("round 1  Dailies   ").size() + 6 + 3) << lines[i];
  }
  // A script file that isn't there is passed over in silence.
  EXPECT_EQ(result.errors.find("prep model"), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find("script.json"), std::string::npos) << result.errors;
}

TEST(RoomProbe, OneRoundOfTheWholeSequenceOnTheBuiltInFilm) {
  const ChildRun& result = probeRun(&ProbeRuns::oneRound);
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
  std::vector<std::string> rooms;
  std::istringstream in(result.output);
  // "round 1  " is nine characters long, so the name runs from index 9 to the next space. This
  // holds for one-digit rounds.
  for (std::string line; std::getline(in, line);) rooms.push_back(line.substr(9, line.find(' ', 9) - 9));
  // The seven stops make six switches, which take each ordered pair of the three rooms exactly
  // once.
  EXPECT_EQ(rooms,
            (std::vector<std::string>{"Dailies", "Script", "Dailies", "Breakdown", "Script", "Breakdown", "Dailies"}))
      << result.output;
  EXPECT_EQ(result.errors.find("prep model"), std::string::npos) << result.errors;
}

TEST(RoomProbe, TheBuiltInFilmIsTheLongScriptAndTheLargeBreakdown) {
  const AVScript script = Probes::probeScript();
  // Asserted, not just expected, because back() on an empty list is undefined; the counts of
  // setups and shots below guard their indexing in the same way.
  ASSERT_EQ(script.rows.size(), 279u);
  EXPECT_EQ(script.rows.back().id, "row-279");
  EXPECT_TRUE(std::none_of(script.rows.begin(), script.rows.end(), [](const AVRow& r) { return r.picture.isEmpty(); }));
  EXPECT_EQ(script.okAt, 1.0);
  EXPECT_EQ(script.okRevision, script.revision);
  const Breakdown b = Probes::probeBreakdown(script);
  ASSERT_EQ(b.setups.size(), 13u);
  ASSERT_EQ(b.shots.size(), 277u);
  EXPECT_EQ(b.shots[0].rowIDs.size(), 234u);
  EXPECT_EQ(b.shots[1].code, "2A");
  EXPECT_EQ(b.shots.back().code, "13W");
  EXPECT_EQ(b.shots.back().rowIDs, std::vector<std::string>{"row-276"});
  EXPECT_EQ(b.setups[12].needs, "After dark · lamp off");
  // Files read back as they were written; one that doesn't decode is none.
  TestFolder folder;
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before probePrep() opens the file.
  std::ofstream(folder / "script.json") << encodeText(script);
  // A number where a list belongs makes the breakdown fail to decode; the script beside it must
  // still be read.
  std::ofstream(folder / "breakdown.json") << "{\"setups\": 3}";
  const auto read = Probes::probePrep((folder / "script.json").c_str(), (folder / "breakdown.json").c_str());
  EXPECT_EQ(read.script, script);
  EXPECT_FALSE(read.breakdown);
}

// The probe switches the prep rooms' film, which has no takes and no cuts,
// not the sample film with its takes and cuts.
TEST(RoomProbe, TheProbedFilmIsThePrepRoomsFilmWithNoTakes) {
  // With neither file given the film falls back on the built-in script and breakdown, hence the
  // same 279 rows and 277 shots as above.
  const auto film = Probes::probeFilm(nullptr, nullptr);
  ASSERT_TRUE(film->project());
  EXPECT_EQ(film->project()->name, "The Chat Box");
  EXPECT_TRUE(film->project()->assets.empty());
  EXPECT_TRUE(film->dailies().takes.empty());
  EXPECT_TRUE(film->cuts().empty());
  EXPECT_EQ(film->room(), Room::dailies);
  ASSERT_TRUE(film->script() && film->breakdown());
  EXPECT_EQ(film->script()->rows.size(), 279u);
  EXPECT_EQ(film->breakdown()->shots.size(), 277u);
}

TEST(RoomProbe, NoRoundBelowOne) {
  const ChildRun& result = probeRun(&ProbeRuns::noRound);
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
  // A count of 0 is not replaced by the default of 3: the run prints no line and still exits with
  // 0.
  EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace korvessan
