#include "core/KorvessanError.hpp"
#include "media/play/CutSource.hpp"
#include "media/play/PlaybackEngine.hpp"
#include "media/play/TakeSource.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvessan {
namespace {

using namespace korvessan::testing;
using play::PlaybackEngine;
using play::VideoFrame;
namespace fs = std::filesystem;

// A 25 fps take with groups of 12 and B-frames whose frame n has luma 16 + 4n,
// under a 440 Hz tone, so seeks have to decode on from a key frame.
fs::path countingTake() {
  fs::path path = fixtureFolder() / "counting25.mp4";
  if (fs::exists(path)) return path;
  ffmpeg({"-f",        "lavfi",
          "-i",        "color=c=black:s=64x48:r=25:d=2",
          "-f",        "lavfi",
          "-i",        "sine=frequency=440:sample_rate=44100:duration=2",
          "-vf",       "geq=lum='16+4*N':cb=128:cr=128",
          "-c:v",      "libx264",
          "-g",        "12",
          "-bf",       "2",
          "-pix_fmt",  "yuv420p",
          "-c:a",      "aac",
          "-ac",       "2",
          "-shortest", path.string()});
  return path;
}

// Frame `n` of `file` as ffmpeg decodes it, as RGBA.
std::string ffmpegFrame(const fs::path& file, int n) {
  ProgramResult r =
      runProgram({"ffmpeg", "-v", "error", "-i", file.string(), "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  if (r.status != 0) throw std::runtime_error("ffmpeg could not decode frame " + std::to_string(n));
  return r.out;
}

double meanDifference(const VideoFrame& frame, const std::string& rgba) {
  EXPECT_EQ(frame.rgba->size(), rgba.size());
  double sum = 0;
  size_t n = std::min(frame.rgba->size(), rgba.size());
  for (size_t i = 0; i < n; ++i)
    sum += std::abs(static_cast<int>((*frame.rgba)[i]) - static_cast<int>(static_cast<unsigned char>(rgba[i])));
  return n ? sum / static_cast<double>(n) / 255.0 : 1.0;
}

// What the engine handed out, with waits on it.
struct Recorder {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<VideoFrame> frames;
  std::vector<uint64_t> ended;
  std::vector<std::pair<uint64_t, double>> sound;  // generation, start
  std::vector<std::string> failures;

  PlaybackEngine::Sinks sinks() {
    return {[this](const VideoFrame& f) { add([&] { frames.push_back(f); }); },
            [this](uint64_t g, double start, std::vector<float>) { add([&] { sound.emplace_back(g, start); }); },
            [this](uint64_t item) { add([&] { ended.push_back(item); }); },
            [this](const std::string& m) { add([&] { failures.push_back(m); }); }};
  }
  template <typename F>
  void add(F&& f) {
    {
      std::lock_guard guard(lock);
      f();
    }
    changed.notify_all();
  }
  // Also for conditions on the engine that no sink tells of (a pause at the
  // start): looked at again every few milliseconds.
  template <typename P>
  bool waitFor(P&& predicate) {
    std::unique_lock guard(lock);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!predicate()) {
      if (std::chrono::steady_clock::now() > until) return false;
      changed.wait_for(guard, std::chrono::milliseconds(5));
    }
    return true;
  }
};

// Waits for a seek's completion.
struct SeekDone {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, bool>> done;
  std::function<void(bool)> callback(int id) {
    return [this, id](bool finished) {
      {
        std::lock_guard guard(lock);
        done.emplace_back(id, finished);
      }
      changed.notify_all();
    };
  }
  bool waitCount(size_t n) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(20), [&] { return done.size() >= n; });
  }
};

TEST(TakeSource, ShowsTheFrameFFmpegDecodesAtEveryTime) {
  fs::path take = countingTake();
  play::TakeSource source(take);
  EXPECT_NEAR(source.duration(), 2.0, 0.05);
  EXPECT_NEAR(source.frameRate(), 25.0, 1e-6);
  struct Case {
    double t;
    int frame;
  };
  // Out of order on purpose: backwards, far ahead and on frame boundaries.
  const Case cases[] = {{1.25, 31}, {0, 0}, {0.04, 1}, {0.0399, 0}, {1.99, 49}, {0.5, 12}, {0.52, 13}, {1.25, 31}};
  for (const Case& c : cases) {
    VideoFrame frame = source.frame(c.t);
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 48);
    EXPECT_LE(meanDifference(frame, ffmpegFrame(take, c.frame)), 2.0 / 255.0) << "at " << c.t;
  }
}

TEST(TakeSource, SoundReadOnInBlocksIsTheSoundReadAtOnce) {
  play::TakeSource pieces(countingTake());
  play::TakeSource whole(countingTake());
  ASSERT_TRUE(pieces.hasSound());
  std::vector<float> joined;
  for (double t = 0.5; t < 0.9 - 1e-9; t += 0.1) {
    std::vector<float> block = pieces.sound(t, t + 0.1);
    ASSERT_EQ(block.size(), 4800u * 2);
    joined.insert(joined.end(), block.begin(), block.end());
  }
  std::vector<float> once = whole.sound(0.5, 0.9);
  ASSERT_EQ(once.size(), joined.size());
  double peak = 0, difference = 0;
  for (size_t i = 0; i < once.size(); ++i) {
    peak = std::max(peak, static_cast<double>(std::abs(once[i])));
    difference = std::max(difference, static_cast<double>(std::abs(once[i] - joined[i])));
  }
  EXPECT_GT(peak, 0.05);  // the tone (an eighth of full scale), not silence
  EXPECT_LT(difference, 1e-4);
  // A jump back reads that stretch again; past the end gives only what exists.
  std::vector<float> again = pieces.sound(0.5, 0.6);
  ASSERT_EQ(again.size(), 9600u);
  for (size_t i = 0; i < again.size(); ++i) ASSERT_NEAR(again[i], once[i], 1e-3) << i;
  double end = pieces.duration();
  EXPECT_EQ(pieces.sound(end - 0.05, end + 5).size(), static_cast<size_t>(std::llround(0.05 * 48000)) * 2);
  EXPECT_TRUE(pieces.sound(end, end + 1).empty());
}

TEST(PlaybackEngine, OnlyTheNewestOfABurstOfSeeksLands) {
  Recorder seen;
  SeekDone seeks;
  PlaybackEngine engine(seen.sinks());
  uint64_t item = engine.replace(std::make_shared<play::TakeSource>(countingTake()));
  EXPECT_NE(item, 0u);
  for (int i = 0; i < 20; ++i) engine.seek(0.04 * i + 0.01, seeks.callback(i));
  ASSERT_TRUE(seeks.waitCount(20));
  // Every seek completes once; the last one lands, and what shows last is its frame.
  std::vector<bool> finished(20, false);
  for (auto [id, ok] : seeks.done) finished[static_cast<size_t>(id)] = ok;
  EXPECT_TRUE(finished[19]);
  EXPECT_EQ(seeks.done.back(), std::make_pair(19, true));
  std::lock_guard guard(seen.lock);
  ASSERT_FALSE(seen.frames.empty());
  EXPECT_NEAR(seen.frames.back().time, 0.77, 1e-9);
  EXPECT_EQ(seen.frames.back().item, item);
  EXPECT_LE(seen.frames.size(), static_cast<size_t>(std::count(finished.begin(), finished.end(), true)));
  EXPECT_NEAR(engine.currentTime(), 0.77, 1e-9);
}

TEST(PlaybackEngine, ClampsSeeksAndIgnoresTimesThatAreNotNumbers) {
  Recorder seen;
  SeekDone seeks;
  PlaybackEngine engine(seen.sinks());
  engine.replace(std::make_shared<play::TakeSource>(countingTake()));
  double end = engine.duration();
  engine.seek(-5, seeks.callback(0));
  ASSERT_TRUE(seeks.waitCount(1));
  EXPECT_EQ(engine.currentTime(), 0);
  engine.seek(99, seeks.callback(1));
  ASSERT_TRUE(seeks.waitCount(2));
  EXPECT_EQ(engine.currentTime(), end);
  engine.seek(std::nan(""), seeks.callback(2));
  ASSERT_TRUE(seeks.waitCount(3));
  EXPECT_EQ(seeks.done[2], std::make_pair(2, false));
  EXPECT_EQ(engine.currentTime(), end);
}

TEST(PlaybackEngine, PlaysToTheEndOnceAndBackwardsToTheStartSilently) {
  Recorder seen;
  SeekDone seeks;
  PlaybackEngine engine(seen.sinks());
  uint64_t item = engine.replace(std::make_shared<play::TakeSource>(countingTake()));
  engine.seek(1.5, seeks.callback(0));
  ASSERT_TRUE(seeks.waitCount(1));
  engine.setRate(1);
  ASSERT_TRUE(seen.waitFor([&] { return !seen.ended.empty(); }));
  EXPECT_EQ(engine.rate(), 0);
  EXPECT_EQ(engine.currentTime(), engine.duration());
  {
    std::lock_guard guard(seen.lock);
    EXPECT_EQ(seen.ended, std::vector<uint64_t>{item});
    // Frames came in order, each the exact frame of its time, sound from where play began.
    for (size_t i = 1; i < seen.frames.size(); ++i) EXPECT_GT(seen.frames[i].time, seen.frames[i - 1].time);
    EXPECT_GT(seen.frames.size(), 3u);
    ASSERT_FALSE(seen.sound.empty());
    EXPECT_NEAR(seen.sound.front().second, 1.5, 1e-9);
  }
  // Playing on at the end tells nothing more; backwards from 0.3 stops at 0 without telling.
  engine.setRate(1);
  ASSERT_TRUE(seen.waitFor([&] { return engine.rate() == 0; }));
  engine.seek(0.3, seeks.callback(1));
  ASSERT_TRUE(seeks.waitCount(2));
  size_t soundBefore, framesBefore;
  {
    std::lock_guard guard(seen.lock);
    soundBefore = seen.sound.size();
    framesBefore = seen.frames.size();
  }
  engine.setRate(-2);
  ASSERT_TRUE(seen.waitFor([&] { return engine.rate() == 0; }));
  EXPECT_EQ(engine.currentTime(), 0);
  std::lock_guard guard(seen.lock);
  EXPECT_EQ(seen.ended.size(), 1u);
  EXPECT_EQ(seen.sound.size(), soundBefore);
  for (size_t i = framesBefore + 1; i < seen.frames.size(); ++i)
    EXPECT_LT(seen.frames[i].time, seen.frames[i - 1].time);
}

TEST(PlaybackEngine, ANewItemStartsPausedAndOvertakesSeeksOfTheOld) {
  Recorder seen;
  SeekDone seeks;
  PlaybackEngine engine(seen.sinks());
  uint64_t first = engine.replace(std::make_shared<play::TakeSource>(countingTake()));
  engine.setRate(1);
  engine.seek(1.0, seeks.callback(0));
  uint64_t second = engine.replace(std::make_shared<play::TakeSource>(countingTake()));
  ASSERT_TRUE(seeks.waitCount(1));
  EXPECT_NE(first, second);
  EXPECT_EQ(engine.rate(), 0);
  EXPECT_EQ(engine.currentTime(), 0);
  EXPECT_EQ(engine.replace(nullptr), 0u);
  EXPECT_EQ(engine.item(), 0u);
  engine.setRate(1);
  EXPECT_EQ(engine.rate(), 0);
}

// A start scheduled on the clock: its own frame and sound come at once, the
// playhead stands until the instant and runs on from there.
TEST(PlaybackEngine, AStartAtAnInstantPreRollsAndWaitsForTheClock) {
  Recorder seen;
  std::atomic<double> now{5.0};
  PlaybackEngine engine(seen.sinks(), [&] { return now.load(); });
  engine.replace(std::make_shared<play::TakeSource>(countingTake()));
  engine.startAt(1.0, 10.0, 1);
  ASSERT_TRUE(seen.waitFor([&] { return !seen.frames.empty() && !seen.sound.empty() && engine.counts().drawn >= 4; }));
  {
    std::lock_guard guard(seen.lock);
    ASSERT_EQ(seen.frames.size(), 1u);
    EXPECT_NEAR(seen.frames.front().time, 1.0, 1e-9);
    EXPECT_NEAR(seen.sound.front().second, 1.0, 1e-9);
  }
  EXPECT_EQ(engine.currentTime(), 1.0);
  EXPECT_EQ(engine.rate(), 1);
  now = 10.4;
  EXPECT_NEAR(engine.currentTime(), 1.4, 1e-9);
  ASSERT_TRUE(seen.waitFor([&] { return seen.frames.size() >= 2; }));
  std::lock_guard guard(seen.lock);
  EXPECT_GT(seen.frames.back().time, 1.0);
  EXPECT_LE(seen.frames.back().time, 1.4 + 1e-9);
}

class CutPlayback : public ::testing::Test {
protected:
  void SetUp() override { useBuiltWorker(); }
  TestFolder folder;
};

TEST_F(CutPlayback, DrawsTheCutsExactFramesAndItsMix) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  MediaAsset shortened = assetOf(renderFixture("short.mov"));
  Project film = filmWith({grey, shortened});
  film.sequences[0].clips = {
      clipOf("plain", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1))),
      clipOf("sound", shortened, secs(1), MediaRange(secs(1), secs(1))),
  };
  CompileOptions options;
  options.cacheDirectory = folder.path();
  options.previewMaxDimension = 1920;
  play::CutSource source(SequenceRenderer::compile(film, options));
  EXPECT_NEAR(source.duration(), 2.0, 1e-9);
  EXPECT_NEAR(source.frameRate(), 24.0, 1e-9);
  ASSERT_TRUE(source.hasSound());

  Recorder seen;
  SeekDone seeks;
  PlaybackEngine engine(seen.sinks());
  engine.replace(std::make_shared<play::CutSource>(SequenceRenderer::compile(film, options)));
  // In order: the first clip's frame 12, the second clip's (its take's frame 24 + 12).
  const std::pair<double, int> cases[] = {{0.5, 12}, {1.5, 36}, {0, 0}};
  for (auto [t, frame] : cases) {
    size_t n = seeks.done.size();
    engine.seek(t, seeks.callback(static_cast<int>(n)));
    ASSERT_TRUE(seeks.waitCount(n + 1));
    std::lock_guard guard(seen.lock);
    const VideoFrame& shown = seen.frames.back();
    ASSERT_EQ(shown.width, 64);
    EXPECT_EQ(greyFrame((*shown.rgba)[(18 * 64 + 32) * 4]), frame) << "at " << t;
  }
  // The mix: silence under the first clip, the tone under the second.
  auto rms = [](const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
  };
  std::vector<float> quiet = source.sound(0.2, 0.4);
  std::vector<float> tone = source.sound(1.2, 1.4);
  ASSERT_EQ(quiet.size(), 9600u * 2);
  ASSERT_EQ(tone.size(), 9600u * 2);
  EXPECT_LT(rms(quiet), 1e-4);
  EXPECT_GT(rms(tone), 0.05);
}

// The frame number a grey.mov picture shows.
int greyShown(const VideoFrame& frame) {
  return greyFrame((*frame.rgba)[(18 * 64 + 32) * 4]);
}

template <typename P>
bool eventually(P&& predicate) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(CutPlayback, FramesDrawnAheadComeInOrderAndAnyJumpDropsThem) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("plain", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(3)))};
  CompileOptions options;
  options.cacheDirectory = folder.path();
  play::CutSource source(SequenceRenderer::compile(film, options));
  struct Step {
    int frame;
    bool fillFirst;  // wait until the frames ahead are drawn before asking
    bool fromAhead;  // a frame drawn ahead answers it
  };
  // Forward, then a frame passed over, a jump far ahead, one back a little,
  // and a run backwards.
  const Step steps[] = {{0, false, false}, {1, false, false}, {2, true, true},    {3, false, true},
                        {4, false, true},  {6, true, true},   {36, true, false},  {37, false, false},
                        {38, true, true},  {35, true, false}, {34, false, false}, {33, true, true},
                        {32, false, true}, {71, true, false}, {72, false, false}, {5, false, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE("frame " + std::to_string(step.frame));
    if (step.fillFirst) {
      ASSERT_TRUE(eventually([&] { return source.counts().ready == play::CutSource::aheadLimit; }));
    }
    int64_t usedBefore = source.counts().used;
    VideoFrame shown = source.frame(step.frame / 24.0);
    EXPECT_NEAR(shown.time, step.frame / 24.0, 1e-12);
    // Past the end the last frame stands.
    EXPECT_EQ(greyShown(shown), std::min(step.frame, 71));
    if (step.fromAhead) {
      EXPECT_EQ(source.counts().used, usedBefore + 1);
    }
  }
}

TEST_F(CutPlayback, ASeekWhilePlayingNeverShowsAFrameFromBeforeIt) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("plain", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(3)))};
  CompileOptions options;
  options.cacheDirectory = folder.path();
  auto source = std::make_shared<play::CutSource>(SequenceRenderer::compile(film, options));
  Recorder seen;
  SeekDone seeks;
  PlaybackEngine engine(seen.sinks());
  engine.replace(source);
  engine.seek(0, seeks.callback(0));
  ASSERT_TRUE(seeks.waitCount(1));
  engine.setRate(1);
  ASSERT_TRUE(seen.waitFor([&] { return seen.frames.size() >= 4; }));
  std::atomic<size_t> seekShown{0};
  engine.seek(2.0, [&](bool finished) {
    if (finished) {
      std::lock_guard guard(seen.lock);
      seekShown = seen.frames.size();
    }
    seeks.callback(1)(finished);
  });
  ASSERT_TRUE(seeks.waitCount(2));
  ASSERT_TRUE(seen.waitFor([&] { return engine.rate() == 0; }));
  std::lock_guard guard(seen.lock);
  ASSERT_GT(seekShown.load(), 0u);
  ASSERT_GE(seen.frames.size(), seekShown.load());
  EXPECT_EQ(greyShown(seen.frames[seekShown - 1]), 48);
  for (size_t i = 0; i < seen.frames.size(); ++i) {
    SCOPED_TRACE("frame shown " + std::to_string(i));
    const VideoFrame& f = seen.frames[i];
    // Every picture is the one of its own time, times rise within each stretch.
    EXPECT_EQ(greyShown(f), static_cast<int>(std::floor(f.time * 24 + 1e-6)));
    if (i >= seekShown || (i > 0 && i + 1 < seekShown)) {
      EXPECT_GT(f.time, seen.frames[i - 1].time);
    }
  }
  EXPECT_GT(source->counts().used, 0);
}

}  // namespace
}  // namespace korvessan
