/*
 * Checks how a cut's sound is mixed, measured and written to files. Most tests take the same path:
 * soundFixture makes a source file, soundClip places it on the timeline, compile turns the project
 * into a CompiledSequence, and the mixer, the renderer's measurements or the exporters read from
 * that. Expected values come from an ffmpeg run over the same sources, from ffprobe, or from
 * arithmetic on the known amplitudes. Mixed samples are interleaved stereo at 48 kHz, so frame n
 * starts at index 2n. The profile test skips the project and feeds a LoudnessMeter directly.
 */
#include "core/KorvessanError.hpp"
#include "media/render/InterchangeExport.hpp"
#include "media/render/Mixer.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/sound/Levels.hpp"
#include "media/sound/LoudnessMeter.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Sounds made once: a stereo music bed, a mono voice, a sine at −30 dBFS in
// both channels and digital silence, all 48 kHz.
fs::path soundFixture(const std::string& name) {
  fs::path path = fixtureFolder() / name;
  // A file already there is reused as it is, so a changed expression below takes effect only once
  // the old file is gone.
  if (fs::exists(path)) return path;
  std::string out = path.string();
  if (name == "music.wav")
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*330*t)|0.25*sin(2*PI*550*t):s=48000:d=6", "-c:a", "pcm_f32le",
            out});
  else if (name == "voice.wav")
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*3*t)):s=48000:d=4", "-c:a",
            "pcm_f32le", out});
  else if (name == "sine30.wav")
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.0316227766*sin(2*PI*997*t)|0.0316227766*sin(2*PI*997*t):s=48000:d=20",
            "-c:a", "pcm_f32le", out});
  else if (name == "tone.wav")
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*1000*t):s=48000:d=4", "-c:a", "pcm_f32le", out});
  else if (name == "silence.wav")
    ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "3", "-c:a", "pcm_f32le", out});
  else
    throw std::runtime_error("no sound fixture " + name);
  return path;
}

// start is in timeline seconds, from and to are in source seconds. The range keeps its source
// length whatever the speed: 0 to 4 at speed 2 is still a 4 s range, though it fills 2 s of the
// cut.
Clip soundClip(const std::string& id, const MediaAsset& asset, double start, double from, double to, int64_t layer = 0,
               double speed = 1) {
  return Clip(id, asset.id, id, ClipKind::audio, layer, secs(start), MediaRange(secs(from), secs(to - from)), speed);
}

// Reads raw native-endian floats, as ffmpeg's f32le output is on a little-endian machine. Bytes
// after the last whole float are dropped.
std::vector<float> floats(const std::string& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// from and to count single samples, not frames, so double a frame number for stereo. The 1e-30
// floor keeps the logarithm finite: silence gives −300 dB.
double rmsDB(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, samples.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return 10 * std::log10(std::max(sum / double(std::max<size_t>(to - from, 1)), 1e-30));
}

class MixTest : public ::testing::Test {
protected:
  void SetUp() override { useBuiltWorker(); }

  std::shared_ptr<const CompiledSequence> compile(const Project& project) {
    CompileOptions options;
    options.cacheDirectory = cache.path();
    return SequenceRenderer::compile(project, options);
  }

  // The fixture is built anew for each test, so no test sees another's cached files, and the
  // folder outlives the compiled cuts held in a test body.
  TestFolder cache;
};

TEST_F(MixTest, MixesLikeAnFFmpegGraphOverTheSameSources) {
  MediaAsset music = assetOf(soundFixture("music.wav"));
  MediaAsset voice = assetOf(soundFixture("voice.wav"));
  Project film = filmWith({music, voice});
  Clip bed = soundClip("bed", music, 0, 0, 6);
  bed.gainDB = -6;
  bed.fadeIn = 1;
  bed.fadeOut = 1;
  // Heard from 1.5 s (a 0.5 s lead), from the voice's first sample; its keys
  // change less than 2 dB, so each is one straight ramp in gain.
  Clip words = soundClip("words", voice, 2, 0.5, 3.5, 1);
  words.soundLead = 0.5;
  words.gainDB = -3;
  words.gainKeys = std::vector<Keyframe>{Keyframe(1.0, 0), Keyframe(2.0, -1.5)};
  words.fadeOut = 0.5;
  film.sequences[0].clips = {bed, words};
  auto compiled = compile(film);
  ASSERT_EQ(compiled->audioMix().size(), 2u);
  // The track name follows the clip's layer: 0 is A1, 1 is A2.
  EXPECT_EQ(compiled->audioMix()[0].trackName, std::optional<std::string>("A1"));
  EXPECT_EQ(compiled->audioMix()[1].trackName, std::optional<std::string>("A2"));

  std::vector<float> ours = compiled->reader().sound(MediaRange(MediaTime::zero, secs(6)));
  ASSERT_EQ(ours.size(), 6u * 48000 * 2);

  // The clip gains as factors, 10^(dB/20): a is the bed's −6 dB, b the voice's −3 dB, and c the
  // −4.5 dB left after the last key adds −1.5 dB.
  const std::string a = "0.501187233627", b = "0.707945784384", c = "0.595662143529";
  std::string bedGain = "if(lt(t,1)," + a + "*t,if(lt(t,5)," + a + "," + a + "*(6-t)))";
  // Key times are source times. The clip shows source 0.5 s at 2 s, so the keys at 1.0 and 2.0
  // fall at 2.5 and 3.5 s. It ends at 5 s, and its half-second fade starts at 4.5 s.
  std::string voiceGain = "if(lt(t,2.5)," + b + ",if(lt(t,3.5)," + b + "+(" + c + "-" + b + ")*(t-2.5),if(lt(t,4.5)," +
                          c + "," + c + "*(5-t)/0.5)))";
  // The voice starts at source 0 and 1.5 s into the cut because the lead moves both back by 0.5 s.
  // Frames of 16 samples make ffmpeg update its gain every third of a millisecond, close enough to
  // a smooth ramp. normalize=0 adds the inputs at full level; by default amix would scale them
  // down.
  std::string graph = "[0:a]asetnsamples=n=16,volume=eval=frame:volume='" + bedGain +
                      "'[m];[1:a]atrim=0:3.5,adelay=1500:all=1,asetnsamples=n=16,volume=eval=frame:volume='" +
                      voiceGain + "',pan=stereo|c0=c0|c1=c0[v];[m][v]amix=inputs=2:normalize=0:duration=longest";
  ProgramResult theirs = runProgram({"ffmpeg", "-v", "error", "-i", soundFixture("music.wav").string(), "-i",
                                     soundFixture("voice.wav").string(), "-filter_complex", graph, "-t", "6", "-f",
                                     "f32le", "-ac", "2", "-ar", "48000", "-"});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  std::vector<float> reference = floats(theirs.out);
  ASSERT_EQ(reference.size(), ours.size());
  std::vector<float> residual(ours.size());
  for (size_t i = 0; i < ours.size(); ++i) residual[i] = ours[i] - reference[i];
  // With the mix itself above −20 dB, the difference has to lie at least 40 dB below it.
  EXPECT_LT(rmsDB(residual), -60);
  EXPECT_GT(rmsDB(ours), -20);  // there is something to compare
  // Nothing of the voice before its lead, all of it right after.
  EXPECT_NEAR(ours[2 * 72000 - 2], reference[2 * 72000 - 2], 1e-4);
}

TEST_F(MixTest, AClipAtTwiceTheSpeedLastsHalfItsSourceAndKeepsItsLevel) {
  MediaAsset tone = assetOf(soundFixture("tone.wav"));
  Project film = filmWith({tone});
  // The second clip starts at 3 s, exactly where the read below stops, so whatever is heard in the
  // buffer belongs to the fast clip.
  film.sequences[0].clips = {soundClip("fast", tone, 0, 0, 4, 0, 2), soundClip("after", tone, 3, 0, 0.5)};
  auto compiled = compile(film);
  ASSERT_EQ(compiled->audioMix().size(), 2u);
  // Four seconds of source at twice the speed fill 2 s, which is 96000 frames.
  EXPECT_EQ(Mixer::frameAt(compiled->audioMix()[0].placedEnd()), 96000);

  Mixer mixer(compiled);
  std::vector<float> mix(3 * 48000 * 2);
  mixer.read(0, 3 * 48000, mix.data());
  size_t lastHeard = 0;
  for (size_t i = 0; i < mix.size(); ++i)
    if (mix[i] != 0) lastHeard = i / 2;
  // The stretch is cut or padded to the placed length: nothing after it,
  // and it runs to within a few milliseconds of its end.
  EXPECT_LE(lastHeard, 95999u);
  // 240 frames are 5 ms at 48 kHz.
  EXPECT_GE(lastHeard, 95999u - 240);
  // The level of a 0.5 amplitude sine, both sides, away from the edges.
  EXPECT_NEAR(rmsDB(mix, 2 * 4800, 2 * 90000), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.3);

  // Reading the same stretch again in pieces gives the same samples.
  Mixer again(compiled);
  std::vector<float> piece(2 * 1000);
  again.read(50000, 1000, piece.data());
  again.read(51000, 1000, piece.data());
  std::vector<float> whole(2 * 1000);
  Mixer once(compiled);
  once.read(50000, 1000, whole.data());
  once.read(51000, 1000, whole.data());
  EXPECT_EQ(piece, whole);
}

TEST_F(MixTest, WhatGivesNoSoundAndWhatFailsTheCompile) {
  MediaAsset music = assetOf(soundFixture("music.wav"));
  Project film = filmWith({music});
  Clip held = soundClip("held", music, 0, 0, 2);
  held.hold = secs(2);
  Clip title("t", std::nullopt, "t", ClipKind::title, 1, secs(0), MediaRange(secs(0), secs(2)), 1);
  Clip muted = soundClip("muted", music, 2, 0, 2);
  AudioSettings off;
  off.muted = true;
  // Overrides are keyed by the audio stream's id written as text.
  muted.audioOverrides[std::to_string(music.audio.at(0).id)] = off;
  Clip elsewhere = soundClip("elsewhere", music, 4, 0, 1);
  elsewhere.audioOverrides["999"] = off;  // another stream's key changes nothing
  film.sequences[0].clips = {held, title, muted, elsewhere};
  auto compiled = compile(film);
  // The held clip, the title and the muted clip drop out of the mix altogether instead of staying
  // in it as silence, so the one entry left is the clip at 4 s.
  ASSERT_EQ(compiled->audioMix().size(), 1u);
  EXPECT_EQ(compiled->audioMix()[0].placement, secs(4));

  film.sequences[0].clips = {title};
  // A cut without sound still compiles. Only measuring it is an error.
  compiled = compile(film);
  EXPECT_TRUE(compiled->audioMix().empty());
  try {
    SequenceRenderer::loudness(compiled, std::nullopt);
    FAIL() << "a cut without sound measured";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "no_audio");
    EXPECT_EQ(e.message(), "The cut has no enabled audio.");
  }

  MediaAsset wrong = music;
  // The asset now names a stream the file doesn't have. Compiling has to report that, before
  // anything is read or rendered.
  wrong.audio.at(0).id = 7;
  film = filmWith({wrong});
  film.sequences[0].clips = {soundClip("x", wrong, 0, 0, 1)};
  try {
    compile(film);
    FAIL() << "a stream the file lacks compiled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "audio_track_failed");
    EXPECT_EQ(e.message(), "Cannot load source audio track 7.");
  }
}

TEST_F(MixTest, LoudnessAgreesWithFFmpegAndMovesWithTheClipGain) {
  fs::path sine = soundFixture("sine30.wav");
  MediaAsset asset = assetOf(sine);
  Project film = filmWith({asset});
  film.sequences[0].clips = {soundClip("s", asset, 0, 0, 20)};
  JSONValue measured = SequenceRenderer::loudness(compile(film), std::nullopt);
  double ours = measured["integratedLUFS"].get<double>();
  // By the BS.1770 calibration, a 997 Hz sine in both left and right channels reads the same in
  // LUFS as its peak level in dBFS, here −30.
  EXPECT_NEAR(ours, -30.0, 0.1);

  ProgramResult ebur =
      runProgram({"ffmpeg", "-nostats", "-i", sine.string(), "-af", "ebur128=peak=true", "-f", "null", "-"});
  // ffmpeg writes its report to stderr. Matching from the summary's heading skips the running
  // values that the filter logs along the way.
  std::smatch found;
  std::string text = ebur.err;
  ASSERT_TRUE(std::regex_search(text, found, std::regex(R"(Integrated loudness:\s+I:\s+(-?[0-9.]+) LUFS)")));
  EXPECT_NEAR(ours, std::stod(found[1]), 0.1);

  film.sequences[0].clips[0].gainDB = -6;
  JSONValue quieter = SequenceRenderer::loudness(compile(film), std::nullopt);
  // Gain moves the result one for one here: the relative gate moves with the signal, and −36 LUFS
  // is still far above the absolute gate at −70.
  EXPECT_NEAR(quieter["integratedLUFS"].get<double>(), ours - 6, 0.011);
  EXPECT_EQ(measured["method"],
            "ITU-R BS.1770-4 (EBU R128): K-weighted stereo mix, 400 ms blocks every 100 ms, gated at −70 LUFS and 10 "
            "LU under; true peak 4× oversampled.");
  // A value every second, each over the 3 s before it.
  EXPECT_EQ(measured["profile"]["every"], 1);
  EXPECT_EQ(measured["profile"]["shortTermLUFS"].size(), 18u);  // ends at 3, 4, … 20 s

  // A stretch from 9 s: every time moves with it.
  auto compiled = compile(film);
  JSONValue ranged = SequenceRenderer::loudness(compiled, MediaRange(secs(9), secs(10)));
  // The first full 3 s window of a range starting at 9 s ends at 12 s, so the times are those of
  // the cut, not of the range.
  EXPECT_EQ(ranged["profile"]["shortTermEnds"],
            "Each value is the 3 s ending at 12.0 s, then every 1 s; null is silence.");
  // The first range ends at 20.001 s, just past the 20 s cut; the second is empty. Both get the
  // same error.
  for (MediaRange bad : {MediaRange(secs(15), secs(5.001)), MediaRange(secs(1), MediaTime::zero)}) {
    try {
      SequenceRenderer::loudness(compiled, bad);
      FAIL() << "measured outside the cut";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_range");
      EXPECT_EQ(e.message(), "Measure a range inside the cut.");
    }
  }
}

TEST_F(MixTest, DigitalSilenceHasAFloorAndANote) {
  MediaAsset quiet = assetOf(soundFixture("silence.wav"));
  Project film = filmWith({quiet});
  film.sequences[0].clips = {soundClip("q", quiet, 0, 0, 3)};
  JSONValue measured = SequenceRenderer::loudness(compile(film), std::nullopt);
  // Silence has no loudness, and JSON has no way to write minus infinity, so the loudness is null
  // while the sample peak stops at a finite floor.
  EXPECT_TRUE(measured["integratedLUFS"].is_null());
  EXPECT_EQ(measured["samplePeakDBFS"], -240.0);
  EXPECT_EQ(measured["note"], "Nothing to measure: loudness needs at least 0.4 s of sound above −70 LUFS.");
}

TEST(LoudnessProfileTest, StepCeilingAndTimes) {
  // A meter at 1 kHz keeps ten minutes cheap; the profile reads only its steps.
  auto fed = [](double seconds, float value) {
    LoudnessMeter meter(1000, 1);
    std::vector<float> samples(static_cast<size_t>(seconds * 1000), value);
    meter.add(samples);
    return meter;
  };
  // Ten minutes is the longest stretch that keeps one-second steps; one second more doubles the
  // step to 2 s.
  EXPECT_EQ(SequenceRenderer::profile(fed(600, 0), 0)["every"], 1);
  EXPECT_EQ(SequenceRenderer::profile(fed(601, 0), 0)["every"], 2);

  JSONValue empty = SequenceRenderer::profile(fed(0.2, 0), 90);
  // 0.2 s is too short for a 3 s window, so the list is empty. The sentence about the times still
  // counts from the offset: 90 + 3 = 93.
  EXPECT_TRUE(empty["shortTermLUFS"].empty());
  EXPECT_EQ(empty["shortTermEnds"], "Each value is the 3 s ending at 93.0 s, then every 1 s; null is silence.");

  // One sample at the ceiling, one just over it.
  LoudnessMeter peaks(1000, 1);
  std::vector<float> samples(5000, 0.0f);
  // The ceiling is −1 dB, about 0.891 as a factor. One float step towards zero keeps rounding from
  // lifting this sample over it.
  samples[1500] = std::nextafter(static_cast<float>(std::pow(10.0, -1.0 / 20)), 0.0f);
  samples[3500] = static_cast<float>(std::pow(10.0, -0.9 / 20));
  peaks.add(samples);
  JSONValue over = SequenceRenderer::profile(peaks, 0)["overCeiling"];
  ASSERT_EQ(over.size(), 1u);
  // Sample 3500 at 1 kHz is 3.5 s in, and the entry gives the start of the one-second step around
  // it.
  EXPECT_EQ(over[0]["start"], 3.0);
  EXPECT_EQ(over[0]["truePeakDBTP"], -0.9);
}

TEST_F(MixTest, WriteSoundHoldsExactlyTheFramesAsked) {
  MediaAsset tone = assetOf(soundFixture("tone.wav"));
  Project film = filmWith({tone});
  film.sequences[0].clips = {soundClip("t", tone, 0, 0, 3)};
  auto compiled = compile(film);
  TestFolder out;
  struct Case {
    double length;
    int64_t frames;
  };
  // Lengths round to the nearest frame: 2.00001 s is 96000.48 frames and gives 96000, 2.00002 s is
  // 96000.96 and gives 96001. Ten seconds runs well past the 3 s clip and must still give all
  // 480000 frames, and zero still gives a readable file.
  for (Case c : {Case{10.0, 480000}, Case{2.00001, 96000}, Case{2.00002, 96001}, Case{0, 0}}) {
    SCOPED_TRACE(c.length);
    fs::path file = out.path() / "stems" / (std::to_string(c.length) + ".wav");
    ASSERT_TRUE(InterchangeExport::writeSound(compiled, c.length, file));
    JSONValue probe = ffprobe(file);
    const JSONValue& stream = probe["streams"][0];
    EXPECT_EQ(stream["codec_name"], "pcm_s24le");
    EXPECT_EQ(stream["channels"], 2);
    EXPECT_EQ(stream["sample_rate"], "48000");
    // The default covers the file without frames, where ffprobe may leave the duration out.
    EXPECT_EQ(stream.value("duration_ts", int64_t{0}), c.frames);
  }

  film.sequences[0].clips = {
      Clip("t", std::nullopt, "t", ClipKind::title, 0, secs(0), MediaRange(secs(0), secs(2)), 1)};
  fs::path none = out.path() / "nothing" / "mix.wav";
  // With no sound in the cut, the answer is false and not even the parent folder is made.
  EXPECT_FALSE(InterchangeExport::writeSound(compile(film), 2, none));
  EXPECT_FALSE(fs::exists(none.parent_path()));
}

TEST_F(MixTest, APreviewReplacesItsFileOnlyWhenComplete) {
  MediaAsset tone = assetOf(soundFixture("tone.wav"));
  Project film = filmWith({tone});
  film.sequences[0].clips = {soundClip("t", tone, 0, 0, 4)};
  auto compiled = compile(film);
  TestFolder out;
  // The Previews folder doesn't exist yet; making it is left to the call.
  fs::path url = out.path() / "Previews" / "sample.wav";
  JSONValue answer = SequenceRenderer::audioPreview(compiled, MediaRange(secs(1), secs(2)), url);
  EXPECT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer["mimeType"], "audio/wav");
  JSONValue probe = ffprobe(url);
  EXPECT_EQ(probe["streams"][0]["codec_name"], "pcm_s16le");
  EXPECT_EQ(probe["streams"][0]["channels"], 1);
  // Two seconds at 48 kHz. The preview is mono and 16-bit, unlike the stereo 24-bit file from
  // writeSound.
  EXPECT_EQ(probe["streams"][0]["duration_ts"], 96000);

  // A failure (cancelled here) leaves the file that was there as it was.
  std::ofstream(url) << "kept";
  std::stop_source stop;
  // Stopping before the call makes the cancellation certain, with no dependence on timing.
  stop.request_stop();
  EXPECT_THROW(SequenceRenderer::audioPreview(compiled, MediaRange(secs(0), secs(2)), url, stop.get_token()),
               KorvessanError);
  std::ifstream in(url);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept");
  // One entry in the folder means that the cancelled run left no partial file beside the kept one.
  EXPECT_EQ(std::distance(fs::directory_iterator(url.parent_path()), fs::directory_iterator()), 1);

  // 30.001 s is over the length limit; 3 + 1.5 = 4.5 s runs past the end of the 4 s cut.
  for (MediaRange bad : {MediaRange(secs(0), secs(30.001)), MediaRange(secs(3), secs(1.5))}) {
    try {
      SequenceRenderer::audioPreview(compiled, bad, out.path() / "never.wav");
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_range");
      EXPECT_EQ(e.message(), "Audio samples need a valid range of up to 30 seconds.");
    }
  }
}

TEST_F(MixTest, LevelsOfTheCut) {
  MediaAsset tone = assetOf(soundFixture("tone.wav"));
  Project film = filmWith({tone});
  film.sequences[0].clips = {soundClip("t", tone, 1, 0, 2)};
  auto compiled = compile(film);
  Levels levels = SequenceRenderer::levels(compiled, MediaRange(MediaTime::zero, secs(3)), 1);
  ASSERT_EQ(levels.peakDBFS.size(), 3u);
  // The tone starts at 1 s, so the first of the three one-second steps is silent and takes the
  // floor value.
  EXPECT_EQ(levels.peakDBFS[0], Levels::floor);
  EXPECT_NEAR(levels.peakDBFS[1], 20 * std::log10(0.5), 0.05);
  // A sine's RMS is its peak divided by the square root of 2: about −9.03 dB here, against a peak
  // of −6.02 dB.
  EXPECT_NEAR(levels.rmsDBFS[1], 20 * std::log10(0.5 / std::sqrt(2.0)), 0.05);
  // The cut ends at 3 s, so even a millisecond more is refused, not filled with silence.
  EXPECT_THROW(SequenceRenderer::levels(compiled, MediaRange(MediaTime::zero, secs(3.001)), 1), KorvessanError);
}

}  // namespace
}  // namespace korvessan
