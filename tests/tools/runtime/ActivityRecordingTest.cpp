#include "FilmFixture.hpp"

#include "core/store/CutStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ActivityRecording.hpp"
#include "tools/runtime/CallContext.hpp"

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace korvessan::testing {
namespace {

using ActivityRecordingTest = FilmFixture;

TEST_F(ActivityRecordingTest, DirectCallsAreRecordedUnderTheRun) {
  {
    ScopedEnv run("KORVESSAN_RUN_ID", "run-1");
    runtime->invoke("korvessan_inspect", JSONValue::object());
    runtime->invoke("korvessan_inspect", JSONValue::object());
    // Shown as nothing: loaded, but no line.
    failureOf([&] { runtime->invoke("korvessan_job", JSONValue{{"jobID", "job-x"}}); });
    // Recorded before it fails.
    failureOf([&] { runtime->invoke("korvessan_export", JSONValue{{"path", "relative.mp4"}}); });
  }
  auto lines = store->runs().activity(std::string("run-1"), 10);
  ASSERT_EQ(lines.size(), 2u);
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  EXPECT_EQ(lines[0].verb, "Reading");
  EXPECT_EQ(lines[0].object, "the cut");
  EXPECT_EQ(lines[0].tool, "korvessan_inspect");
  EXPECT_EQ(lines[0].count, 2);
  EXPECT_EQ(lines[1].verb, "Exporting");

  ScopedEnv empty("KORVESSAN_RUN_ID", "");
  runtime->invoke("korvessan_cuts", JSONValue::object());
  auto unfiled = store->runs().activity(std::nullopt, 10);
  ASSERT_FALSE(unfiled.empty());
  EXPECT_FALSE(unfiled.front().runID.has_value());
}

TEST_F(ActivityRecordingTest, ScriptCallsOnlyWhenTheyChangeTheFilmAndNothingWhenOff) {
  std::stop_source never;
  {
    CallScope scope(CallContext{std::nullopt, true, never.get_token(), nullptr});
    runtime->invoke("korvessan_inspect", JSONValue::object());
    EXPECT_TRUE(store->runs().activity(std::nullopt, 10).empty());
    runtime->invoke("korvessan_create_cut", JSONValue{{"name", "Rough"}});
    ASSERT_EQ(store->runs().activity(std::nullopt, 10).size(), 1u);
    EXPECT_EQ(store->runs().activity(std::nullopt, 10)[0].verb, "Saving");
  }
  EditorActivityLog::isEnabled = false;
  runtime->invoke("korvessan_create_cut", JSONValue{{"name", "Fine"}});
  EditorActivityLog::isEnabled = true;
  EXPECT_EQ(store->runs().activity(std::nullopt, 10).size(), 1u);
}

// Another program holding the film's write lock a moment: the call's line
// waits for it within the call's one limit, is written, and the call's own
// write goes on at once. Held past the limit, the line is left out only as
// the call itself is refused.
TEST_F(ActivityRecordingTest, ALineWaitsForTheFilmWithinTheLimitItSharesWithTheCallsOwnWrite) {
  const auto notedLines = [&] {
    int64_t count = 0;
    for (const auto& line : store->runs().activity(std::nullopt, 10))
      if (line.tool == "korvessan_add_comment") count += line.count;
    return count;
  };
  for (const bool pastTheLimit : {false, true}) {
    SCOPED_TRACE(pastTheLimit ? "held past the limit" : "held a moment");
    const int64_t before = notedLines();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((film / "project.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> answered = false;
    std::thread letGo([&] {
      // Past the moment the line once waited; a call refused lets go at once.
      for (int i = 0; i < 300 && !answered && (pastTheLimit || i < 30); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!pastTheLimit) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    const std::string code = failureOf([&] { runtime->invoke("korvessan_add_comment", JSONValue{{"text", "held"}}); });
    answered = true;
    letGo.join();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    if (pastTheLimit) {
      EXPECT_EQ(code, "database_busy");
      EXPECT_EQ(notedLines(), before);
    } else {
      EXPECT_EQ(code, "");
      EXPECT_EQ(notedLines(), before + 1);
    }
  }
}

// The dailies name takes and scenes in the lines; dailies that can't be read
// only lose those names.
TEST_F(ActivityRecordingTest, TakesAndScenesComeFromTheDailies) {
  std::string asset = addTake("A");
  auto setDailies = [&](const std::string& payload) {
    store->database().write([&](Database& db) {
      db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('dailies', ?)", {Blob{payload}});
    });
  };
  setDailies(R"({"scenes":[{"id":"scene-4","number":4,"title":"","setups":[],"locked":false}],"takes":{")" + asset +
             R"(":{"assetID":")" + asset +
             R"(","sceneID":"scene-4","setupCode":"12A","code":"3","circled":false,"flags":[],"unusable":false}}})");
  ScopedEnv run("KORVESSAN_RUN_ID", "run-d");
  failureOf([&] { runtime->invoke("korvessan_measure_audio", JSONValue{{"assetID", asset}}); });
  failureOf([&] {
    runtime->invoke(
        "korvessan_edit",
        JSONValue{{"baseEditRevision", store->revision()},
                  {"operations",
                   JSONValue::array({{{"op", "trim"}, {"clipID", "clip-A"}, {"edge", "end"}, {"frames", -12}}})}});
  });
  setDailies("not json");
  failureOf([&] { runtime->invoke("korvessan_measure_audio", JSONValue{{"assetID", asset}}); });

  auto lines = store->runs().activity(std::string("run-d"), 10);
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].verb, "Listening to");
  EXPECT_EQ(lines[0].object, "12A 3");
  EXPECT_EQ(lines[1].verb, "Trimming");
  EXPECT_EQ(lines[1].object, "scene 4");
  EXPECT_EQ(lines[2].object, "A.mov");
}

// The film's turnovers name what a delivery finishes and which timeline the
// clip ids of an edit belong to.
TEST_F(ActivityRecordingTest, TurnoversNameTheDeliveryAndTheTimeline) {
  addTake("A");
  store->update(store->revision(), "second", "second", "Copied the timeline", [](Project& project) {
    Sequence copy = project.sequences.front();
    copy.id = "sequence-second";
    copy.clips = {Clip("clip-B", "asset-A", "B", ClipKind::video, 0, MediaTime::fromSeconds(6),
                       MediaRange::fromSeconds(0, 4), 1)};
    project.sequences.push_back(copy);
  });
  store->cuts().createCut("Kept", std::nullopt, std::nullopt);
  Turnover assembly = store->turnovers().turnOver({}, "assembly", Latitude::faithful, false, std::nullopt,
                                                  std::string("sequence-second"));

  ScopedEnv run("KORVESSAN_RUN_ID", "run-t");
  failureOf([&] { runtime->invoke("korvessan_turnover_complete", JSONValue{{"turnoverID", assembly.id}}); });
  failureOf([&] {
    runtime->invoke(
        "korvessan_edit",
        JSONValue{{"baseEditRevision", store->revision()},
                  {"operations",
                   JSONValue::array({{{"op", "trim"}, {"clipID", "clip-B"}, {"edge", "end"}, {"frames", -12}}})}});
  });

  auto lines = store->runs().activity(std::string("run-t"), 10);
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].verb, "Delivering");
  EXPECT_EQ(lines[0].object, "Assembly");
  EXPECT_EQ(lines[0].turnoverID, assembly.id);
  EXPECT_EQ(lines[1].verb, "Trimming");
  ASSERT_TRUE(lines[1].time.has_value());
  EXPECT_DOUBLE_EQ(*lines[1].time, 6.0);
}

}  // namespace
}  // namespace korvessan::testing
