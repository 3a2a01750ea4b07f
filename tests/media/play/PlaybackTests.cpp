#include "core/KorvessanError.hpp"
#include "media/play/CutSource.hpp"
#include "media/play/PlaybackEngine.hpp"
#include "media/play/TakeSource.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <map>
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

// A phone's 60 fps take, 2 s, whose frame n has luma 16 + n, under a tone.
fs::path sixtyFrameTake() {
  fs::path path = fixtureFolder() / "counting60.mp4";
  if (fs::exists(path)) return path;
  ffmpeg({"-f",        "lavfi",
          "-i",        "color=c=black:s=64x48:r=60:d=2",
          "-f",        "lavfi",
          "-i",        "sine=frequency=440:sample_rate=48000:duration=2",
          "-vf",       "geq=lum='16+N':cb=128:cr=128",
          "-c:v",      "libx264",
          "-g",        "30",
          "-bf",       "2",
          "-pix_fmt",  "yuv420p",
          "-c:a",      "aac",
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

// A 60 fps take on a clock that moves on a frame at a time, each step once
// the frame due has been shown and the frames after it drawn (the clock
// never moves while a frame is drawn, so drawing looks instant): every frame
// comes in turn, at its own time and with its own picture, none dropped.
TEST(PlaybackEngine, ASixtyFrameTakeShowsEveryFrameInTurn) {
  Recorder seen;
  std::atomic<double> now{100.0};
  PlaybackEngine engine(seen.sinks(), [&] { return now.load(); });
  auto take = std::make_shared<play::TakeSource>(sixtyFrameTake());
  EXPECT_NEAR(take->frameRate(), 60, 1e-9);
  engine.replace(take);
  engine.startAt(0, 100.0, 1);
  const int64_t frames = 119;  // the last one ends the take
  const auto ahead = static_cast<int64_t>(PlaybackEngine::maxAhead);
  for (int64_t k = 0; k < frames; ++k) {
    if (k > 0) now = 100.0 + static_cast<double>(k) / 60 + 0.001;
    ASSERT_TRUE(seen.waitFor([&] {
      PlaybackEngine::Counts counts = engine.counts();
      return counts.shown >= k + 1 && counts.drawn >= std::min(frames, k + 1 + ahead);
    })) << "frame "
        << k;
  }
  EXPECT_EQ(engine.counts().dropped, 0);
  std::lock_guard guard(seen.lock);
  ASSERT_EQ(seen.frames.size(), static_cast<size_t>(frames));
  for (int64_t k = 0; k < frames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_NEAR(seen.frames[k].time, static_cast<double>(k) / 60, 1e-9);
    // Its own picture: luma 16 + k, in RGB about 1.164 code values a frame.
    const auto& rgba = *seen.frames[k].rgba;
    ASSERT_GE(rgba.size(), 4u);
    EXPECT_NEAR(rgba[0], static_cast<double>(k) * 255.0 / 219.0, 2.5);
  }
}

TEST(PlaybackEngine, TheClockChoosesTheFrameByItsTimeAndNeverALateOne) {
  struct Case {
    const char* what;
    std::vector<int> ahead;  // frame numbers drawn ahead, in playing order
    double at;               // the playhead, in frames
    double rate;
    bool onTime;
    size_t dropped;
    bool show;
  };
  const Case cases[] = {
      {"nothing drawn", {}, 3, 1, true, 0, false},
      {"the first not yet due", {4, 5}, 3.9, 1, true, 0, false},
      {"due at its very time", {4, 5}, 4, 1, true, 0, true},
      {"due within its time", {4, 5}, 4.99, 1, true, 0, true},
      {"only the newest of several due", {2, 3, 4, 5}, 4.5, 1, true, 2, true},
      {"late once the next frame's time came", {4, 6}, 5, 1, true, 1, false},
      {"late, all of them", {1, 2, 3}, 7.2, 1, true, 3, false},
      {"late, shown by a player alone", {1, 2, 3}, 7.2, 1, false, 2, true},
      {"twice the speed, its time is half as long", {4, 6}, 4.5, 2, true, 0, true},
      {"backwards, the frame at or after the playhead", {7, 6, 5}, 6, -1, true, 1, true},
      {"backwards, not yet", {7, 6}, 7.5, -1, true, 0, false},
      {"paused, nothing", {4}, 4, 0, true, 0, false},
  };
  const double fps = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::deque<VideoFrame> ahead;
    for (int k : c.ahead) ahead.push_back(VideoFrame{.time = k / fps});
    // The same clock gives the same choice, however often it is asked.
    for (int again = 0; again < 2; ++again) {
      PlaybackEngine::Pick pick = PlaybackEngine::pick(ahead, c.at / fps, fps, c.rate, c.onTime);
      EXPECT_EQ(pick.dropped, c.dropped);
      EXPECT_EQ(pick.show, c.show);
    }
  }
  // Two players stepped by one clock: one has every frame on time, the other
  // every third, coming a quarter, three quarters and one and a half frames
  // late in turn. A frame either shows within its own time or not at all,
  // so whatever both show, they show less than a frame apart.
  struct Player {
    int every = 1;  // draws every this many frames
    size_t drawn = 0;
    std::deque<VideoFrame> ahead;
    std::vector<double> arrives;  // playhead seconds each drawn frame comes at
    std::map<int, double> shownAt;
    size_t dropped = 0;
  };
  Player even, uneven;
  uneven.every = 3;
  const double lateBy[] = {0.25, 0.75, 1.5};
  for (int k = 0; k < 48; ++k) {
    even.arrives.push_back(k / fps);
    if (k % 3 == 0) uneven.arrives.push_back((k + lateBy[(k / 3) % 3]) / fps);
  }
  for (int tick = 0; tick <= 50 * 8; ++tick) {
    const double at = tick / (8 * fps);
    for (Player* p : {&even, &uneven}) {
      // Frames come in as they are drawn, then the clock chooses.
      while (p->drawn < p->arrives.size() && p->arrives[p->drawn] <= at + 1e-12)
        p->ahead.push_back(VideoFrame{.time = static_cast<double>(p->every * p->drawn++) / fps});
      PlaybackEngine::Pick pick = PlaybackEngine::pick(p->ahead, at, fps, 1, true);
      p->dropped += pick.dropped;
      p->ahead.erase(p->ahead.begin(), p->ahead.begin() + static_cast<std::ptrdiff_t>(pick.dropped));
      if (!pick.show) continue;
      const double shown = p->ahead.front().time;
      p->ahead.pop_front();
      EXPECT_LE(shown, at + 1e-9);
      EXPECT_GT(shown + 1 / fps, at + 1e-9);
      p->shownAt.emplace(static_cast<int>(std::lround(shown * fps)), at);
    }
  }
  EXPECT_EQ(even.shownAt.size(), 48u);
  EXPECT_EQ(uneven.dropped, 5u);  // those one and a half frames late
  int both = 0;
  for (const auto& [frame, when] : uneven.shownAt) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(even.shownAt.count(frame));
    EXPECT_LT(std::abs(even.shownAt.at(frame) - when) * fps, 1.0);
    ++both;
  }
  EXPECT_EQ(both, 11);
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
  // Forward, then a frame passed over (nothing more is drawn ahead until
  // frames are asked for one by one again), a jump far ahead, one back a
  // little, and a run backwards.
  const Step steps[] = {{0, false, false},  {1, false, false}, {2, true, true},   {3, false, true},
                        {4, false, true},   {6, true, true},   {7, false, true},  {36, true, false},
                        {37, false, false}, {38, true, true},  {35, true, false}, {34, false, false},
                        {33, true, true},   {32, false, true}, {71, true, false}, {72, false, false},
                        {5, false, false}};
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
    // Passed over, the frames drawn ahead are kept and no more drawn.
    if (step.frame == 6) {
      EXPECT_EQ(source.counts().ready, 1u);
    }
  }
}

// The built worker behind a relay that holds each picture it answers until
// the test lets it through, one byte on `gate` a picture; each one held is
// written to `held` first (its frame number, a line each).
struct GatedWorker {
  fs::path gate, held;
  int gateFd = -1;
  RenderWorker::Options options;

  explicit GatedWorker(const fs::path& folder) : gate(folder / "gate"), held(folder / "held") {
    if (::mkfifo(gate.c_str(), 0600) != 0) throw std::runtime_error("no fifo");
    // Read and write: opening never waits for the relay.
    gateFd = ::open(gate.c_str(), O_RDWR);
    fs::path relay = folder / "relay.py";
    std::ofstream(relay) << R"(import json, subprocess, sys, threading
worker = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
def forward():
    for chunk in iter(lambda: sys.stdin.buffer.read1(65536), b''):
        worker.stdin.write(chunk); worker.stdin.flush()
    worker.stdin.close()
threading.Thread(target=forward, daemon=True).start()
gate = None
first = True
while True:
    line = worker.stdout.readline()
    if not line:
        break
    head = json.loads(line)
    body = worker.stdout.read(head.get('bytes', 0))
    if not first:
        drawn = head.get('drawn', {})
        with open(sys.argv[0] + '.held', 'a') as held:
            held.write('%d\n' % round(drawn.get('value', 0) * 24 / max(1, drawn.get('timescale', 1))))
        if gate is None:
            gate = open(')"
                         << gate.string() << R"(', 'rb', buffering=0)
        gate.read(1)
    first = False
    sys.stdout.buffer.write(line + body); sys.stdout.buffer.flush()
)";
    held = fs::path(relay.string() + ".held");
    options.program = "python3";
    options.arguments = {relay.string(), KORVESSAN_BINARY, "render-worker"};
  }
  ~GatedWorker() {
    if (gateFd >= 0) ::close(gateFd);
  }
  // Frame numbers held so far, in the order they were answered.
  std::vector<int> heldFrames() const {
    std::vector<int> frames;
    std::ifstream in(held);
    for (int k; in >> k;) frames.push_back(k);
    return frames;
  }
  bool waitHeld(size_t count) const {
    return eventually([&] { return heldFrames().size() >= count; });
  }
  void letThrough() const {
    char go = 'g';
    if (::write(gateFd, &go, 1) != 1) throw std::runtime_error("gate closed");
  }
};

// While the thread ahead waits for the frame that comes next, a cancel (a
// seek landing while the player draws) and the play that follows it: the
// player's own request for that frame ends as cancelled, never waits for a
// draw nobody finishes, and asking again draws the frame.
TEST_F(CutPlayback, ACancelWhileAFrameIsDrawnAheadLetsTheNextPlayDraw) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("plain", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(3)))};
  CompileOptions options;
  options.cacheDirectory = folder.path();
  GatedWorker gated(folder.path());
  play::CutSource source(SequenceRenderer::compile(film, options), gated.options);

  auto asked = [&](int frame) {
    return std::async(std::launch::async, [&source, frame] { return source.frame(frame / 24.0); });
  };
  auto codeOf = [](std::future<VideoFrame>& f) -> std::string {
    try {
      f.get();
      return "drawn";
    } catch (const KorvessanError& e) {
      return e.code();
    }
  };
  // Frames 0 and 1 asked one after the other: the thread ahead asks for 2.
  auto first = asked(0);
  ASSERT_TRUE(gated.waitHeld(1));
  gated.letThrough();
  EXPECT_EQ(greyShown(first.get()), 0);
  auto second = asked(1);
  ASSERT_TRUE(gated.waitHeld(2));
  gated.letThrough();
  EXPECT_EQ(greyShown(second.get()), 1);
  ASSERT_TRUE(gated.waitHeld(3));
  EXPECT_EQ(gated.heldFrames().back(), 2);

  {
    SCOPED_TRACE("asked for while it is drawn ahead, then cancelled");
    auto third = asked(2);
    ASSERT_TRUE(eventually([&] { return source.counts().waited >= 1; }));
    source.cancel();
    ASSERT_EQ(third.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(codeOf(third), "cancelled");
  }
  {
    SCOPED_TRACE("playing on draws, though the frame drawn ahead is still held");
    auto again = asked(3);
    gated.letThrough();  // the frame drawn ahead, now of no use
    ASSERT_TRUE(gated.waitHeld(4));
    EXPECT_EQ(gated.heldFrames().back(), 3);
    gated.letThrough();
    ASSERT_EQ(again.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(greyShown(again.get()), 3);
  }
  {
    SCOPED_TRACE("cancelled while nobody waits, the run goes on from the next request");
    ASSERT_TRUE(gated.waitHeld(5));
    EXPECT_EQ(gated.heldFrames().back(), 4);
    source.cancel();
    auto next = asked(4);
    gated.letThrough();
    ASSERT_TRUE(gated.waitHeld(6));
    gated.letThrough();
    ASSERT_EQ(next.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(greyShown(next.get()), 4);
  }
  // The thread ahead goes on with the frames still to come; the gate opens
  // for whatever it holds so the source can end.
  for (int i = 0; i < 8; ++i) gated.letThrough();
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
