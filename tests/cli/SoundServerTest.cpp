// The cut's sound through the MCP SDK's own client against the real
// `korvessan mcp`: the mix measured and judged, level series of the cut, the
// mix report after a sound edit, the loudness edit and the finishing list's
// sound gate, on a film whose one take is a −30 LUFS sine.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/model/Project.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// Measures sound whose loudness is known in advance. The constructor renders a tone with ffmpeg
// and puts it in a film as its one clip; call() then sends tool calls to the real server and the
// answers are compared with computed values. The store stays open in the test process beside the
// server, so a test can read revisions, prepare the film and check what was saved. Calls of one
// batch run in order, and several expect the state an earlier one left.
struct SineFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  fs::path film = folder / "Sine.korvessan";
  fs::path take = folder / "sine.wav";
  std::shared_ptr<ProjectStore> store;

  // The take's sound from an aevalsrc expression for both channels.
  explicit SineFilm(const std::string& expression = "0.0316227766*sin(2*PI*997*t)", int seconds = 20) {
    // An amplitude of 0.0316227766 is 10^(-30/20), or −30 dBFS. A 997 Hz sine at that level in
    // both channels reads −30 LUFS, because loudness adds the two channels' power. The bar between
    // the two copies of the expression separates the channels.
    auto made =
        subprocess::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "aevalsrc=" + expression + "|" + expression + ":s=48000:d=" + std::to_string(seconds),
                                "-c:a", "pcm_s24le", take.string()},
                               "");
    EXPECT_EQ(made.status, 0) << made.err;
    struct stat st {};
    ::stat(take.c_str(), &st);
    // Seconds with a fraction, so the asset's entry carries the file's modification time more
    // finely than whole seconds.
    double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    store = ProjectStore::create(film, "Sine");
    store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
      std::vector<AudioStream> sound{AudioStream(1, 0, "Stereo", 2, 48000, std::nullopt, AudioSettings())};
      project.assets.push_back(MediaAsset("asset-a", "sine.wav", take.string(), MediaTime::fromSeconds(seconds), {},
                                          sound, static_cast<int64_t>(st.st_size), modified, std::nullopt));
      // The clip covers the whole take from 0, so times in the cut and in the take are the same.
      project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::audio, 0,
                                                     MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, seconds),
                                                     1));
    });
  }

  JSONValue call(const JSONValue& calls) { return callTools(folder.path(), film, calls); }
};

TEST(SoundServer, MeasuresJudgesAndGatesTheMix) {
  SineFilm f;
  const int64_t base = f.store->revision();
  JSONValue ranges = JSONValue::array();
  // 21 stretches of half a second, one more than allowed. They end at 10.5 s, inside the 20 s
  // film, so nothing but their number is wrong.
  for (int i = 0; i < 21; ++i) ranges.push_back({{"start", i * 0.5}, {"end", i * 0.5 + 0.5}});
  // The third call asks for 60 / 0.005 = 12000 windows, over the 6000 limit, and the fourth for 2
  // / 0.5 = 4. The preview is 0.01 s over its limit. The gain edit asks for a measurement along
  // with the commit. The last two calls each hold two mistakes and show which one is reported.
  JSONValue answers = f.call({
      call("korvessan_measure_audio"),
      call("korvessan_measure_audio", {{"ranges", ranges}}),
      call("korvessan_measure_audio", {{"levels", {{"start", 0}, {"end", 60}, {"every", 0.005}}}}),
      call("korvessan_measure_audio", {{"levels", {{"start", 0}, {"end", 2}, {"every", 0.5}}}}),
      call("korvessan_measure_audio", {{"ranges", {{{"start", 0}, {"end", 5}}, {{"start", 5.0}, {"end", 10}}}}}),
      call("korvessan_preview", {{"start", 0}, {"end", 30.01}}),
      call("korvessan_edit", {{"baseEditRevision", base},
                              {"measure", true},
                              {"operations", {{{"op", "gain"}, {"clipID", "clip-a"}, {"dB", -3}}}}}),
      // The cut is compiled before any stretch is read, and the stretches
      // are read and measured in turn.
      call("korvessan_measure_audio", {{"sequenceID", "nope"}, {"ranges", {{{"start", 5}, {"end", 1}}}}}),
      call("korvessan_measure_audio", {{"ranges", {{{"start", 100}, {"end", 101}}, {{"start", 5}, {"end", 1}}}}}),
  });
  ASSERT_EQ(answers.size(), 9u);
  EXPECT_EQ(answers[7], refusal("sequence_not_found", "Sequence not found."));
  EXPECT_EQ(answers[8], refusal("invalid_range", "Measure a range inside the cut."));

  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& whole = answers[0]["value"];
  EXPECT_NEAR(whole["integratedLUFS"].get<double>(), -30, 0.1);
  // Compared as a whole, so an added or missing key fails too. The gap is −14 − (−30) = 16 LU.
  EXPECT_EQ(whole["target"], JSONValue({{"lufs", -14.0},
                                        {"truePeakDBTP", -1.0},
                                        {"mixGainDB", 0.0},
                                        {"ready", false},
                                        {"says", "The mix is −30 LUFS, 16 LU under the −14 LUFS target."},
                                        {"next",
                                         "korvessan_edit with {op: \"loudness\"} brings the whole mix to the "
                                         "target."}}));
  EXPECT_EQ(answers[1], refusal("bad_argument", "ranges lists 1 to 20 stretches, each {start, end} in cut seconds."));
  EXPECT_EQ(answers[2], refusal("bad_argument",
                                "That’s 12000 windows; levels gives up to 6000. Measure a shorter "
                                "stretch, or a longer every."));
  ASSERT_FALSE(answers[3]["isError"]) << answers[3];
  EXPECT_EQ(answers[3]["value"]["count"], 4);
  EXPECT_EQ(answers[3]["value"]["editRevision"], base);
  ASSERT_FALSE(answers[4]["isError"]) << answers[4];
  ASSERT_EQ(answers[4]["value"]["ranges"].size(), 2u);
  EXPECT_EQ(answers[4]["value"]["ranges"][1]["start"], 5.0);
  // Counts the keys, so a field added to a range's answer has to be acknowledged here.
  EXPECT_EQ(answers[4]["value"]["ranges"][1].size(), 6u);
  EXPECT_EQ(answers[5],
            refusal("preview_too_long", "Preview samples are limited to 30 seconds; use export for a full cut."));

  ASSERT_FALSE(answers[6]["isError"]) << answers[6];
  const JSONValue& mix = answers[6]["value"]["mix"];
  ASSERT_EQ(mix.size(), 6u) << answers[6];
  // The report belongs to the revision the edit made, not to the one it started from.
  EXPECT_EQ(mix["editRevision"], base + 1);
  // The 3 dB cut takes the mix from −30 to −33 LUFS.
  EXPECT_NEAR(mix["integratedLUFS"].get<double>(), -33, 0.1);
  EXPECT_EQ(mix["target"]["ready"], false);
  // Four keys here, against six in the target of a full measurement.
  EXPECT_EQ(mix["target"].size(), 4u);

  // Sound can be marked done only once the mix is on target.
  f.store->directing().lockPicture(std::nullopt, true);
  // The same finishing request is sent before and after the loudness edit: refused first, accepted
  // last. That edit has to raise the mix by 19 dB, from −33 to −14 LUFS. The sine then peaks near
  // −14 dBFS, well below the −1 dBTP ceiling, so gain alone reaches the target.
  JSONValue gate = f.call({
      call("korvessan_finishing", {{"items", {{{"id", "sound"}, {"state", "done"}}}}}),
      call("korvessan_edit", {{"baseEditRevision", base + 1}, {"operations", {{{"op", "loudness"}}}}}),
      call("korvessan_measure_audio"),
      call("korvessan_finishing", {{"items", {{{"id", "sound"}, {"state", "done"}}}}}),
  });
  ASSERT_EQ(gate.size(), 4u);
  EXPECT_EQ(gate[0], refusal("loudness_off_target",
                             "The mix is −33 LUFS, 19 LU under the −14 LUFS target. korvessan_edit with {op: "
                             "\"loudness\"} brings it to the target; then mark sound done."));
  ASSERT_FALSE(gate[1]["isError"]) << gate[1];
  EXPECT_NEAR(gate[2]["value"]["integratedLUFS"].get<double>(), -14, 0.1);
  EXPECT_EQ(gate[2]["value"]["target"]["says"], "On target.");
  ASSERT_FALSE(gate[3]["isError"]) << gate[3];
  bool stored = false;
  // Reads the saved checklist through the test's own store instead of relying on the server's
  // answer. The state is held in a variable so that it outlives the loop over its list.
  const auto state = f.store->directing().directingState();
  for (const auto& item : state.checklist())
    if (item.id == "sound") stored = item.state == "done";
  EXPECT_TRUE(stored);
}

// The commas in the expression are escaped because ffmpeg would otherwise read them as separators
// between filters.
TEST(SoundServer, TheLoudestMomentsLieThreeSecondsApart) {
  // Three seconds at −30 LUFS, then three at half the power: each second's
  // 3 s value is quieter than the one before it.
  SineFilm f("0.0316227766*sin(2*PI*997*t)*if(lt(t\\,3)\\,1\\,0.7071067812)", 6);
  // With the tone at full power for 3 s and at half after it, the 3 s values ending at 3, 4, 5 and
  // 6 s are about −30, −30.8, −31.8 and −33 LUFS. The first range stops at 5 s, so its other
  // values end less than 3 s after the loudest. The second reaches 6 s and gains one that ends
  // exactly 3 s later.
  JSONValue answers = f.call(JSONValue::array(
      {call("korvessan_measure_audio", {{"ranges", {{{"start", 0}, {"end", 5}}, {{"start", 0}, {"end", 6}}}}})}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& ranges = answers[0]["value"]["ranges"];
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> chosen;  // end, shortTermLUFS
  };
  const Case cases[] = {
      {"the next loud value ends 2 s after the loudest: left out", {{3, -30}}},
      {"one ends 3 s after it: both", {{3, -30}, {6, -33}}},
  };
  // ranges[i] answers cases[i], so the table has to follow the order of the request.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    const JSONValue& loudest = ranges[i]["loudest"];
    ASSERT_EQ(loudest.size(), cases[i].chosen.size()) << loudest;
    for (size_t k = 0; k < loudest.size(); ++k) {
      // A short-term value covers 3 s, so its start is its end minus 3.
      EXPECT_EQ(loudest[k]["start"], cases[i].chosen[k].first - 3);
      EXPECT_EQ(loudest[k]["end"], cases[i].chosen[k].first);
      EXPECT_NEAR(loudest[k]["shortTermLUFS"].get<double>(), cases[i].chosen[k].second, 0.15);
    }
  }
}

// Exactly 30 s must be accepted, where the mix test has 30.01 s refused.
TEST(SoundServer, APreviewOfThirtySecondsIsAMovie) {
  SineFilm f("0.0316227766*sin(2*PI*997*t)", 30);
  // The movie's length is the check: its picture is drawn small and seldom.
  f.store->update(f.store->revision(), "size", "size", "Small picture", [](Project& project) {
    project.sequences.front().width = 320;
    project.sequences.front().height = 180;
    project.sequences.front().frameRate = FrameRate(5, 1);
  });
  // Beside the other tests, one drawing thread is what the worker gets anyway.
  ScopedEnv drawing{"LP_NUM_THREADS", "1"};
  // Waits of 50 s each stay under the client's own request limit; on a loaded
  // machine the encode may need more than one.
  const JSONValue wait = call("korvessan_job", {{"jobID", "{{0.id}}"}, {"wait", 50}});
  // The job ID in the waits is filled from answer 0. Together the four waits give the encode up to
  // 200 s.
  JSONValue answers =
      f.call(JSONValue::array({call("korvessan_preview", {{"start", 0}, {"end", 30}}), wait, wait, wait, wait}));
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0]["value"]["phase"], "Compiling pinned edit for h264");
  // Only the last wait has to find the job finished; the earlier ones may still see it running.
  const JSONValue& job = answers[4]["value"];
  ASSERT_EQ(job["status"], "completed") << job;
  const std::string movie = job["result"]["path"];
  EXPECT_EQ(fs::path(movie).extension(), ".mp4");
  // These options print the bare number, without key or section wrapper, so that stod can read it.
  auto probed = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", movie}, "");
  ASSERT_EQ(probed.status, 0) << probed.err;
  EXPECT_NEAR(std::stod(probed.out), 30, 0.05);
}

}  // namespace
}  // namespace korvessan::testing::sdk
