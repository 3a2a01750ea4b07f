/*
 * Runs the sound cache against takes that ffmpeg synthesises into a temporary folder, and checks
 * the results with ffprobe, astats or plain arithmetic. An asset and a track id go into extract,
 * which leaves a 48 kHz float CAF in the cache folder under a name derived from both; measure,
 * levels and processed take the same asset, track and folder. Counting the .caf files in that
 * folder shows whether a copy was reused, or whether a cancelled or refused call left something
 * behind. Cancellation is tried both during a decode and before a render, and two processes race
 * to fill one empty cache.
 */
#include "media/sound/AudioProcessor.hpp"

#include "core/KorvessanError.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// Looks at the folder's own entries, not at subfolders, and throws when the folder doesn't exist.
// The count after a refused track therefore also needs extract to have made the cache folder
// before it failed.
size_t cafFiles(const fs::path& folder) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".caf") ++n;
  return n;
}

// When f returns normally this gives a default-built error, so callers have to check its code.
// Exceptions of other types pass through and fail the test.
KorvessanError audioErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  return {};
}

TEST(AudioProcessor, KeyTextAndDigest) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers keep a trailing ".0" and large ones stay out of exponent form, while fractions
  // get no padding: 1700000000 gives "1700000000.0" and 0.1 stays "0.1". The text goes into the
  // cache key, so another spelling would orphan existing copies.
  for (const Case& c : {Case{0, "0.0"}, Case{1700000000, "1700000000.0"}, Case{1700000000.25, "1700000000.25"},
                        Case{0.1, "0.1"}, Case{1734420000.123456, "1734420000.123456"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AudioProcessor::decimalKey(c.value), c.text);
  }
  MediaAsset asset;
  asset.path = "/films/a b.mov";
  asset.fileSize = 1234;
  asset.modifiedAt = 1700000000;
  EXPECT_EQ(AudioProcessor::keyText(asset, 2), "/films/a b.mov:1234:1700000000.0:2:pcm48-v3");
  // The standard SHA-256 test vector, in lower-case hex.
  EXPECT_EQ(AudioProcessor::digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(AudioProcessor::cacheName(asset, 2), AudioProcessor::digest(AudioProcessor::keyText(asset, 2)) + ".caf");
}

TEST(AudioProcessor, DecodesToFloatCafOnTheTakesTimeline) {
  TestFolder folder;
  fs::path cache = folder / "Audio";
  MediaAsset pcm = testing::soundTake(folder / "tone.wav", "sine=f=440:r=44100:d=10", {"-c:a", "pcm_s16le"});
  fs::path copy = AudioProcessor::extract(pcm, pcm.audio[0].id, cache);
  EXPECT_EQ(copy, cache / AudioProcessor::cacheName(pcm, pcm.audio[0].id));
  JSONValue probe = testing::ffprobe(copy);
  EXPECT_EQ(probe["format"]["format_name"], "caf");
  EXPECT_EQ(probe["streams"][0]["codec_name"], "pcm_f32le");
  EXPECT_EQ(probe["streams"][0]["sample_rate"], "48000");
  EXPECT_EQ(probe["streams"][0]["channels"], 1);
  // The 441000 frames of 10 s at 44.1 kHz must become exactly 480000 at 48 kHz; a resampler that
  // dropped its tail or kept its delay would miss this.
  EXPECT_EQ(SoundFile::openForReading(copy).frames(), 480000);

  // A second call hands out the same file without decoding again.
  auto written = fs::last_write_time(copy);
  EXPECT_EQ(AudioProcessor::extract(pcm, pcm.audio[0].id, cache), copy);
  EXPECT_EQ(fs::last_write_time(copy), written);
  EXPECT_EQ(cafFiles(cache), 1u);

  // More than two channels come down to two; the sound stays.
  MediaAsset surround = testing::soundTake(folder / "surround.wav", "anoisesrc=d=1:a=0.3:r=48000",
                                           {"-af", "aformat=channel_layouts=5.1", "-c:a", "pcm_f32le"});
  int channels = 0;
  std::vector<float> down =
      testing::samplesOf(AudioProcessor::extract(surround, surround.audio[0].id, cache), &channels);
  EXPECT_EQ(channels, 2);
  // One second is 48000 frames, and the samples are interleaved: 48000 * 2 = 96000.
  EXPECT_EQ(down.size(), 96000u);

  // A take whose sound starts half a second after its picture.
  fs::path delayed = folder / "delayed.mov";
  // -itsoffset applies to the input that follows it, so the sine is delayed and the picture isn't.
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x36:r=24:d=2", "-itsoffset", "0.5", "-f", "lavfi", "-i",
                   "sine=f=300:r=48000:d=1.5", "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-c:a", "pcm_s16le",
                   delayed.string()});
  MediaAsset late = MediaInspector::inspect(delayed, std::nullopt);
  std::vector<float> s = testing::samplesOf(AudioProcessor::extract(late, late.audio[0].id, cache));
  // Stops the test here if the copy is too short for the iterators below.
  ASSERT_GT(s.size(), 24100u);
  // The delay becomes real silence at the head: 0.5 s * 48000 = 24000 zero samples. Without it the
  // sound would run early against the picture.
  EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 24000, [](float x) { return x == 0; }));
  // A 300 Hz period is 160 samples, so the first crest comes about 40 samples in, well inside
  // these 100. ffmpeg's sine peaks at 1/8, just above the 0.1 asked for.
  EXPECT_GT(*std::max_element(s.begin() + 24000, s.begin() + 24100), 0.1f);
}

TEST(AudioProcessor, RefusesWhatItCannotDecode) {
  TestFolder folder;
  MediaAsset take = testing::soundTake(folder / "tone.wav", "sine=d=1:r=48000");
  KorvessanError e = audioErrorOf([&] { AudioProcessor::extract(take, 99, folder / "Audio"); });
  EXPECT_EQ(e.code(), "audio_track_not_found");
  EXPECT_EQ(e.message(), "Source audio track 99 not found.");
  EXPECT_EQ(cafFiles(folder / "Audio"), 0u);

  // A cached copy is not handed out once the take's file changed.
  AudioProcessor::extract(take, take.audio[0].id, folder / "Audio");
  // The asset claims one byte more than the file holds, which gives it another cache name. Putting
  // a copy under that name sets up a cache hit, so the refusal has to come from comparing the
  // asset with the file on disk.
  MediaAsset changed = take;
  changed.fileSize += 1;
  changed.modifiedAt = take.modifiedAt;
  fs::path copy = folder / "Audio" / AudioProcessor::cacheName(take, take.audio[0].id);
  fs::copy_file(copy, folder / "Audio" / AudioProcessor::cacheName(changed, take.audio[0].id));
  EXPECT_EQ(audioErrorOf([&] { AudioProcessor::extract(changed, take.audio[0].id, folder / "Audio"); }).code(),
            "source_changed");
}

TEST(AudioProcessor, ACancelledExtractLeavesNothing) {
  TestFolder folder;
  // Two minutes of noise keep the decode going long enough for the watcher to step in.
  MediaAsset take = testing::soundTake(folder / "long.flac", "anoisesrc=d=120:r=48000");
  fs::path cache = folder / "Audio";
  std::stop_source stop;
  std::atomic<bool> done{false};
  // Cancel as soon as the temporary copy exists, that is during the decode.
  std::thread watcher([&] {
    while (!done) {
      // The folder may not be there yet. This overload reports trouble through ec instead of
      // throwing on the watcher's thread, where an uncaught exception would end the process.
      std::error_code ec;
      if (fs::exists(cache, ec) && cafFiles(cache) > 0) {
        stop.request_stop();
        return;
      }
      std::this_thread::yield();
    }
  });
  KorvessanError e = audioErrorOf([&] { AudioProcessor::extract(take, take.audio[0].id, cache, stop.get_token()); });
  // Lets the watcher leave its loop even if it never saw a file; without this the join could wait
  // forever.
  done = true;
  watcher.join();
  EXPECT_EQ(e.code(), "cancelled");
  EXPECT_EQ(cafFiles(cache), 0u);
}

TEST(AudioProcessor, ExtractsFromTwoProcessesAtOnce) {
  TestFolder folder;
  testing::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=20:r=48000", (folder / "take.flac").string()});
  fs::path cache = folder / "Audio";
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    // Both children start with no cache folder, so they compete to make the same copy. They leave
    // through _exit, which skips destructors, so the parent alone destroys the TestFolder.
    pid_t pid = ::fork();
    if (pid == 0) {
      // The test process has no other thread yet, so the child may run the
      // extract itself; it never returns into the test framework.
      try {
        MediaAsset take = MediaInspector::inspect(folder / "take.flac", std::nullopt);
        AudioProcessor::extract(take, take.audio[0].id, cache);
        ::_exit(0);
      } catch (...) {
        ::_exit(1);
      }
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so a child killed by a signal fails
    // on the first half.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(cache)) left.push_back(e.path().filename());
  // Counts files of any extension, so a leftover temporary or lock file fails here too.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].string().size(), 64u + 4u);
  EXPECT_EQ(SoundFile::openForReading(cache / left[0]).frames(), 960000);
}

// ffmpeg's astats, overall section: "Peak level dB" and "RMS level dB".
std::pair<double, double> astats(const fs::path& file) {
  auto r =
      testing::runProgram({"ffmpeg", "-nostdin", "-i", file.string(), "-af",
                           "astats=measure_perchannel=none:measure_overall=Peak_level+RMS_level", "-f", "null", "-"});
  // ffmpeg logs the figures to stderr. The last occurrence of the key is taken, and stod stops at
  // the end of the number.
  auto value = [&](const std::string& key) {
    size_t at = r.err.rfind(key);
    return std::stod(r.err.substr(at + key.size()));
  };
  return {value("Peak level dB: "), value("RMS level dB: ")};
}

TEST(AudioProcessor, MeasuresPeakRmsAndWaveform) {
  TestFolder folder;
  fs::path cache = folder / "Audio";
  MediaAsset noise =
      testing::soundTake(folder / "noise.wav", "anoisesrc=d=3:a=0.4:r=48000:c=pink", {"-c:a", "pcm_f32le"});
  JSONValue m = AudioProcessor::measure(noise, noise.audio[0].id, cache);
  auto [peak, rms] = astats(folder / "noise.wav");
  EXPECT_NEAR(m["samplePeakDBFS"].get<double>(), peak, 0.01);
  EXPECT_NEAR(m["rmsDBFS"].get<double>(), rms, 0.01);
  EXPECT_EQ(m["assetID"], noise.id);
  EXPECT_EQ(m["audioTrackID"], noise.audio[0].id);
  EXPECT_EQ(m["note"], "Sample peak and RMS, not integrated LUFS or true peak.");
  // The five keys checked above and waveformPeaks, read further down, make six.
  EXPECT_EQ(m.size(), 6u);

  // Left is a constant 0 and right a constant 0.5. The peak is 20*log10(0.5) = -6.02 dB; the RMS
  // is taken over both channels together, sqrt((0 + 0.25) / 2) = 0.354, or -9.03 dB.
  MediaAsset halves = testing::soundTake(folder / "halves.wav", "aevalsrc=0|0.5:s=48000:d=1", {"-c:a", "pcm_f32le"});
  JSONValue h = AudioProcessor::measure(halves, halves.audio[0].id, cache);
  EXPECT_NEAR(h["samplePeakDBFS"].get<double>(), -6.02, 0.005);
  EXPECT_NEAR(h["rmsDBFS"].get<double>(), -9.03, 0.005);

  struct Case {
    const char* seconds;
    size_t points;
  };
  // The number of points doesn't grow in step with the length: 85.3 s is about 2.5 times 34.2 s
  // but gets only 1.7 times the points, so each point covers more time in a longer take.
  for (Case c : {Case{"34.2", 201}, Case{"85.3", 334}, Case{"0.5", 6}}) {
    SCOPED_TRACE(c.seconds);
    MediaAsset quiet = testing::soundTake(folder / (std::string(c.seconds) + ".wav"),
                                          std::string("anullsrc=r=48000:cl=mono"), {"-t", c.seconds});
    EXPECT_EQ(AudioProcessor::measure(quiet, quiet.audio[0].id, cache)["waveformPeaks"].size(), c.points);
  }
  MediaAsset empty = testing::soundTake(folder / "silence.wav", "anullsrc=r=48000:cl=mono", {"-t", "0.2"});
  JSONValue s = AudioProcessor::measure(empty, empty.audio[0].id, cache);
  // Silence has no finite level in decibels, so measure reports this floor; levels uses -120
  // instead.
  EXPECT_EQ(s["samplePeakDBFS"], -240.0);
  EXPECT_EQ(s["rmsDBFS"], -240.0);
}

TEST(AudioProcessor, LevelSeriesOfATake) {
  TestFolder folder;
  fs::path cache = folder / "Audio";
  // A 100 Hz square wave between 1 and -1: every sample has magnitude 1, so peak and RMS are both
  // 0 dB in any window.
  MediaAsset square = testing::soundTake(
      folder / "square.wav", "aevalsrc=if(lt(mod(t*100\\,1)\\,0.5)\\,1\\,-1):s=48000:d=10", {"-c:a", "pcm_f32le"});
  Levels every1 = AudioProcessor::levels(square, square.audio[0].id, 0, 10, 1, cache);
  EXPECT_EQ(every1.peakDBFS.size(), 10u);
  EXPECT_THAT(every1.peakDBFS, ::testing::Each(::testing::DoubleNear(0, 1e-6)));
  EXPECT_THAT(every1.rmsDBFS, ::testing::Each(::testing::DoubleNear(0, 1e-6)));
  Levels every3 = AudioProcessor::levels(square, square.audio[0].id, 0, 10, 3, cache);
  // The last window may be short: 0-3, 3-6, 6-9 and 9-10 s make four.
  EXPECT_EQ(every3.rmsDBFS.size(), 4u);
  // The end is cut to the take's 10 s, leaving one second in two half-second windows.
  EXPECT_EQ(AudioProcessor::levels(square, square.audio[0].id, 9, 60, 0.5, cache).peakDBFS.size(), 2u);

  MediaAsset take = testing::soundTake(folder / "short.wav", "anullsrc=r=48000:cl=mono", {"-t", "12.34"});
  KorvessanError e = audioErrorOf([&] { AudioProcessor::levels(take, take.audio[0].id, 13, 14, 1, cache); });
  EXPECT_EQ(e.code(), "invalid_range");
  EXPECT_EQ(e.message(), "Measure a stretch inside the take: it\u2019s 12.3 s long.");
  Levels silent = AudioProcessor::levels(take, take.audio[0].id, 0, 1, 0.25, cache);
  EXPECT_THAT(silent.peakDBFS, ::testing::Each(-120.0));

  // The JSON rounds decibels to whole numbers with halves away from zero, so -3.5 gives -4 and
  // -0.5 gives -1, while -0.4 comes out as 0 without a minus sign. The window length keeps six
  // decimals.
  Levels l{0, 1.0 / 30, {-3.5, -0.5}, {-120, -0.4}};
  EXPECT_EQ(json::dump(l.json()), R"({"count":2,"every":0.033333,"peakDBFS":[-4,-1],"rmsDBFS":[-120,0],"start":0})");
}

TEST(AudioProcessor, ProcessedSoundKeepsTheTimeline) {
  TestFolder folder;
  fs::path cache = folder / "Audio";
  MediaAsset take =
      testing::soundTake(folder / "low.wav", "aevalsrc=0.9*sin(2*PI*50*t):s=48000:d=10", {"-c:a", "pcm_f32le"});
  int32_t track = take.audio[0].id;
  // A threshold without the compressor changes nothing in the sound, so processed hands back the
  // extracted copy and renders no second file.
  AudioEffects off;
  off.thresholdDB = -40;
  EXPECT_EQ(AudioProcessor::processed(take, track, off, cache), AudioProcessor::extract(take, track, cache));
  EXPECT_EQ(cafFiles(cache), 1u);

  AudioEffects highPass;
  highPass.highPassHz = 400;
  fs::path filtered = AudioProcessor::processed(take, track, highPass, cache);
  EXPECT_THAT(filtered.filename().string(), ::testing::EndsWith("-dsp-v1.caf"));
  // The final 11 is the length of "-dsp-v1.caf".
  EXPECT_EQ(filtered.filename().string().size(), 64u + 4 + 64 + 11);
  int channels = 0;
  std::vector<float> out = testing::samplesOf(filtered, &channels);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(out.size(), 480000u);
  // 50 Hz three octaves under a 400 Hz high-pass loses most of its level.
  float top = *std::max_element(out.begin() + 48000, out.end());
  // Falling from 0.9 to below 0.05 is a loss of over 25 dB. The search starts one second in, past
  // the filter's start-up.
  EXPECT_LT(top, 0.05f);
  EXPECT_EQ(AudioProcessor::processed(take, track, highPass, cache), filtered);

  // The threshold names the file even with the compressor off.
  AudioEffects a = highPass, b = highPass;
  // Unlike the threshold-only case above, the high-pass forces a render here, and then the unused
  // threshold still counts towards the name.
  b.thresholdDB = -30;
  EXPECT_NE(AudioProcessor::processed(take, track, a, cache), AudioProcessor::processed(take, track, b, cache));

  // A loud boost through the limiter never passes full scale; the compressor brings the level down.
  AudioEffects loud;
  // 12 dB is a factor of about 4, enough to push the 0.9 tone far over full scale if nothing held
  // it.
  loud.bassDB = 12;
  loud.limiter = true;
  std::vector<float> limited = testing::samplesOf(AudioProcessor::processed(take, track, loud, cache));
  float limitedTop = 0;
  for (float x : limited) limitedTop = std::max(limitedTop, std::fabs(x));
  EXPECT_LE(limitedTop, 1.0f);
  // The limiter must hold the peaks near full scale, not turn the whole sound down.
  EXPECT_GT(limitedTop, 0.9f);
  AudioEffects squeezed;
  squeezed.compressor = true;
  squeezed.thresholdDB = -30;
  std::vector<float> c = testing::samplesOf(AudioProcessor::processed(take, track, squeezed, cache));
  // The tone peaks near -1 dB, some 29 dB above the threshold. The first second is left out to
  // give the compressor time to settle.
  float compressedTop = *std::max_element(c.begin() + 48000, c.end());
  EXPECT_LT(compressedTop, 0.5f);
}

TEST(AudioProcessor, ACancelledRenderLeavesNothing) {
  TestFolder folder;
  fs::path cache = folder / "Audio";
  MediaAsset take = testing::soundTake(folder / "t.wav", "sine=r=48000:d=2");
  // Extracting first means the cancellation meets the render, and leaves one known file to count.
  AudioProcessor::extract(take, take.audio[0].id, cache);
  std::stop_source stop;
  stop.request_stop();
  AudioEffects e;
  // Some effect has to be on, or processed would just return the extracted copy.
  e.limiter = true;
  EXPECT_EQ(audioErrorOf([&] { AudioProcessor::processed(take, take.audio[0].id, e, cache, stop.get_token()); }).code(),
            "cancelled");
  // The one file is the extract; no finished or partial render has joined it.
  EXPECT_EQ(cafFiles(cache), 1u);
}

}  // namespace
}  // namespace korvessan
