#include "FilmFixture.hpp"

#include "core/store/CutStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ActivityRecording.hpp"
#include "tools/runtime/CallContext.hpp"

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
