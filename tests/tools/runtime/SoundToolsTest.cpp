// The sound half of the core tools over real takes made by ffmpeg and brought
// in with korvessan_import: korvessan_measure_audio's take modes, and
// korvessan_edit's tightenPauses measured against the cut's own sound, and
// the loudness verdict of the mix at a revision, and the name a hand-off
// folder takes from the kept cuts.

#include "../../cli/Subprocess.hpp"
#include "FilmFixture.hpp"
#include "core/store/CutStore.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/media/MixMeasure.hpp"

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Both helpers go through runtime->invoke, so takes are brought in and measured the way a tool
// call does it.
class SoundToolsTest : public FilmFixture {
protected:
  // Makes a 100 Hz square wave that swings between 0.5 and −0.5 and returns the id of the imported
  // asset. The length is text because it goes unchanged into the file name and the ffmpeg
  // expression.
  std::string importTone(const std::string& seconds) {
    fs::path file = folder / ("tone-" + seconds + ".wav");
    // The commas inside the expression are escaped, since a bare comma would end the filter in
    // ffmpeg's syntax.
    auto run = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "aevalsrc=if(lt(mod(t*100\\,1)\\,0.5)\\,0.5\\,-0.5):s=48000:d=" + seconds, "-c:a", "pcm_f32le", file.string()},
        "");
    // Not an ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(run.status, 0) << run.err;
    return runtime->invoke("korvessan_import", JSONValue{{"path", file.string()}}).value["asset"]["id"];
  }
  JSONValue measure(JSONValue arguments) { return runtime->invoke("korvessan_measure_audio", arguments).value; }
};

TEST_F(SoundToolsTest, MeasuresATakesTrack) {
  std::string asset = importTone("10");
  JSONValue take = measure(JSONValue{{"assetID", asset}});
  EXPECT_EQ(take["assetID"], asset);
  // 20·log10(0.5) is −6.02 dB. A square wave stays at its peak level throughout, so its RMS is the
  // same figure.
  EXPECT_NEAR(take["samplePeakDBFS"].get<double>(), -6.02, 0.01);
  EXPECT_NEAR(take["rmsDBFS"].get<double>(), -6.02, 0.01);
  EXPECT_EQ(take["waveformPeaks"].size(), 118u);

  JSONValue tenWindows = measure(JSONValue{{"assetID", asset}, {"levels", {{"start", 0}, {"end", 10}, {"every", 1}}}});
  EXPECT_EQ(tenWindows["count"], 10);
  // Levels are rounded here, where the whole-take answer keeps −6.02.
  EXPECT_EQ(tenWindows["peakDBFS"][0], -6);
  EXPECT_EQ(tenWindows["assetID"], asset);
  EXPECT_EQ(tenWindows["audioTrackID"], take["audioTrackID"]);
  // Three full windows reach 9 s and the last one covers the remaining second, so a short window
  // still counts.
  JSONValue fourWindows = measure(JSONValue{{"assetID", asset}, {"levels", {{"start", 0}, {"end", 10}, {"every", 3}}}});
  EXPECT_EQ(fourWindows["count"], 4);

  // A length with two decimals, to show that the message rounds it to 12.3. The stretch asked for
  // starts at 13, wholly past the end.
  std::string shorter = importTone("12.34");
  std::string message;
  EXPECT_EQ(failureOf(
                [&] {
                  measure(JSONValue{{"assetID", shorter}, {"levels", {{"start", 13}, {"end", 20}}}});
                },
                &message),
            "invalid_range");
  EXPECT_EQ(message, "Measure a stretch inside the take: it\u2019s 12.3 s long.");
  EXPECT_EQ(failureOf(
                [&] {
                  measure(JSONValue{{"assetID", asset}, {"trackID", 99}});
                },
                &message),
            "audio_track_not_found");
  EXPECT_EQ(message, "Source audio track 99 not found.");
}

TEST_F(SoundToolsTest, TightenPausesMeasuresTheQuiet) {
  // The levels named below are RMS: a sine of amplitude 0.14 is 0.14/√2, about 0.099 or −20 dB,
  // and 0.0018 comes to about −58 dB the same way.
  fs::path file = folder / "room.wav";
  // Words at -20 dB in the first 0.6 s of every second, room tone at about -58 dB between.
  auto run = subprocess::runProgram(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
       "aevalsrc=if(lt(mod(t\\,1)\\,0.6)\\,0.14*sin(2*PI*300*t)\\,0.0018*sin(2*PI*50*t)):s=48000:d=3", "-c:a",
       "pcm_f32le", file.string()},
      "");
  ASSERT_EQ(run.status, 0) << run.err;
  JSONValue imported = runtime->invoke("korvessan_import", JSONValue{{"path", file.string()}, {"append", true}}).value;
  std::string asset = imported["asset"]["id"];
  JSONValue words = JSONValue::array();
  // Words cover 0–0.6, 1–1.6 and 2–2.6, which leaves pauses at 0.6–1 and 1.6–2. The quiet after
  // the last word isn't between words, and the summary counts two pauses.
  for (int i = 0; i < 3; ++i)
    words.push_back(
        {{"id", "w" + std::to_string(i)}, {"text", "word"}, {"range", encode(MediaRange::fromSeconds(i, i + 0.6))}});
  JSONValue transcript{{"assetID", asset},
                       {"audioTrackID", imported["asset"]["audio"][0]["id"]},
                       {"language", "en-US"},
                       {"provider", "import"},
                       {"words", words}};
  runtime->invoke("korvessan_import_transcript", JSONValue{{"transcript", transcript}});
  double before = store->read().sequences.front().duration().seconds();
  // The base revision is read here, after both imports, so the edit is made against the newest
  // state.
  JSONValue edited =
      runtime
          ->invoke("korvessan_edit",
                   JSONValue{{"baseEditRevision", store->revision()},
                             {"operations",
                              JSONValue::array({{{"op", "tightenPauses"}, {"range", {{"start", 0}, {"end", 3}}}}})}})
          .value;
  double after = store->read().sequences.front().duration().seconds();
  // Both pauses of 0.4 s are cut inside their quiet, by at most 0.25 s each
  // (to 0.15 s, the standard move), on whole frames.
  EXPECT_EQ(edited["operations"][0]["summary"], "Tightened 2 pauses, \u22120.4 s");
  EXPECT_GT(before - after, 0.3);
  // Two cuts of at most 0.25 s set the ceiling at 0.5. Whole frames make the exact sum less tidy,
  // so the test takes a band instead of one value.
  EXPECT_LE(before - after, 0.5);
}

// The first verdict is asked for after the gain edit but names the revision before it, so it has
// to judge the quiet mix and not the current one. The amplitude 0.0316227766 is 10^(−30/20), and
// the bar in the expression separates the two channels.
TEST_F(SoundToolsTest, JudgesTheMixOfTheRevisionAsked) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  // A 997 Hz sine at −30 dBFS in both channels measures −30 LUFS.
  fs::path file = folder / "sine.wav";
  auto made = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "aevalsrc=0.0316227766*sin(2*PI*997*t)|0.0316227766*sin(2*PI*997*t):s=48000:d=6",
                                      "-c:a", "pcm_s24le", file.string()},
                                     "");
  ASSERT_EQ(made.status, 0) << made.err;
  runtime->invoke("korvessan_import", JSONValue{{"path", file.string()}, {"append", true}});
  const int64_t quiet = store->revision();
  const std::string clip = store->read().sequences.front().clips.at(0).id;
  // −30 + 16 = −14, exactly the target.
  runtime->invoke("korvessan_edit",
                  JSONValue{{"baseEditRevision", quiet},
                            {"operations", JSONValue::array({{{"op", "gain"}, {"clipID", clip}, {"dB", 16}}})}});

  MixMeasure::Judged then = runtime->loudnessVerdict(quiet);
  EXPECT_EQ(then.measurement["editRevision"], quiet);
  EXPECT_FALSE(then.verdict.isReady());
  EXPECT_EQ(MixMeasure::says(then.verdict), "The mix is −30 LUFS, 16 LU under the −14 LUFS target.");
  // No revision means the newest, which is one past quiet because the gain edit added one.
  MixMeasure::Judged now = runtime->loudnessVerdict(std::nullopt);
  EXPECT_EQ(now.measurement["editRevision"], quiet + 1);
  EXPECT_TRUE(now.verdict.isReady());
  EXPECT_EQ(MixMeasure::says(now.verdict), "On target.");
  EXPECT_EQ(failureOf([&] { runtime->loudnessVerdict(quiet + 5); }), "revision_not_found");
}

// Four cuts are kept around the pinned revision: one before it, two on it and one after it. The
// name has to come from Cut 1, the later of the two on it. Early would mean the oldest was taken,
// and Cut 2 that the revision was ignored.
TEST_F(SoundToolsTest, AHandOffIsNamedForTheNewestKeptCutOfItsRevision) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  fs::path file = folder / "tone.wav";
  auto made = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=48000:duration=2", file.string()},
                                     "");
  ASSERT_EQ(made.status, 0) << made.err;
  runtime->invoke("korvessan_import", JSONValue{{"path", file.string()}, {"append", true}});
  const int64_t pinned = store->revision();
  store->cuts().createCut("Before", std::nullopt, pinned - 1);
  store->cuts().createCut("Early", std::nullopt, pinned);
  store->cuts().createCut("Cut 1", std::nullopt, pinned);
  const std::string clip = store->read().sequences.front().clips.at(0).id;
  runtime->invoke("korvessan_edit",
                  JSONValue{{"baseEditRevision", pinned},
                            {"operations", JSONValue::array({{{"op", "gain"}, {"clipID", clip}, {"dB", -3}}})}});
  // The newest cut of all, but it belongs to the revision after the gain edit.
  store->cuts().createCut("Cut 2", std::nullopt, pinned + 1);

  JSONValue job =
      runtime
          ->invoke("korvessan_export",
                   JSONValue{{"preset", "timeline"}, {"revision", pinned}, {"path", (folder / "Hand-off").string()}})
          .value;
  EXPECT_EQ(job["phase"], "Writing the timeline");
  // The export answers at once with a job still in its writing phase, so the result can be read
  // only after this wait.
  JobRecord done = runtime->waitForJob(job["id"].get<std::string>());
  ASSERT_TRUE(done.result);
  EXPECT_EQ((*done.result)["timeline"], (folder / "Hand-off" / "Film – Cut 1.fcpxml").string());
  // The store has moved on to pinned + 1 by now, yet the export keeps to the revision it was
  // given.
  EXPECT_EQ((*done.result)["editRevision"], pinned);
}

}  // namespace
}  // namespace korvessan::testing
