// Playing a 1080p 24 fps cut through the playback engine at the film
// window's, the option player's and the watch's preview bounds (a plain
// clip, and at the film window's also a dissolve and a LUT look), a 60 fps
// cut of a phone's rate at the film window's bounds and that take whole as
// the take viewer plays it: frames shown a second, frames dropped, and the
// time from a seek to its frame; beside
// ffmpeg decoding the same source as fast as it can; and the frames drawn a
// second when nothing waits for the clock, beside ffmpeg scaling the same
// file to the same size in the same run.
#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/play/CutSource.hpp"
#include "media/play/PlaybackEngine.hpp"
#include "media/play/TakeSource.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include "BenchPrograms.hpp"
#include "PlaybackCuts.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

// The benchmark's own folder, removed when the benchmark ends.
const fs::path& folder() {
  struct Scratch {
    fs::path path;
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static Scratch made{[] {
    // Another build's worker, to set one build against another.
    const char* other = std::getenv("KORVESSAN_BENCH_PROGRAM");
    RenderWorker::setDefaultProgram(fs::path(other ? other : KORVESSAN_BINARY));
    return scratchFolder("playback");
  }()};
  return made.path;
}

// 1920×1080, 24 fps, 6 s of moving test pattern.
const fs::path& source() {
  static fs::path path = [] {
    fs::path p = folder() / "source1080.mov";
    return testMovie(p, 6);
  }();
  return path;
}

std::shared_ptr<const CompiledSequence> compiledAt(int64_t bound, int64_t kind = plain) {
  return playbackCut(source(), folder(), "project-00000000-0000-4000-8000-00000000b002", bound, kind);
}

// The same pattern at 60 fps, as a phone records it: 6 s, 360 frames.
const fs::path& source60() {
  static fs::path path = [] {
    fs::path p = folder() / "source1080p60.mov";
    return testMovie(p, 6, "testsrc2", 60);
  }();
  return path;
}

struct Waiter {
  std::mutex lock;
  std::condition_variable changed;
  bool flag = false;
  void set() {
    {
      std::lock_guard guard(lock);
      flag = true;
    }
    changed.notify_all();
  }
  void wait() {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return flag; });
    flag = false;
  }
};

// Plays the whole of what `engine` holds in real time, once an iteration;
// the counters tell what showed a second and what was dropped in all.
void playThrough(benchmark::State& state, const std::shared_ptr<play::FrameSource>& source) {
  Waiter ended, seeked;
  play::PlaybackEngine engine({{}, {}, [&](uint64_t) { ended.set(); }, {}});
  engine.replace(source);
  double seconds = 0, shown = 0, dropped = 0;
  for (auto _ : state) {
    engine.seek(0, [&](bool) { seeked.set(); });
    seeked.wait();
    const play::PlaybackEngine::Counts before = engine.counts();
    auto start = std::chrono::steady_clock::now();
    engine.setRate(1);
    ended.wait();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const play::PlaybackEngine::Counts after = engine.counts();
    shown += static_cast<double>(after.shown - before.shown);
    dropped += static_cast<double>(after.dropped - before.dropped);
  }
  state.counters["shownPerSecond"] = shown / seconds;
  state.counters["dropped"] = dropped;
}

// The whole 6 s cut, twice (12 s).
void BM_PlayCut(benchmark::State& state) {
  playThrough(state, std::make_shared<play::CutSource>(compiledAt(state.range(0), state.range(1))));
}
BENCHMARK(BM_PlayCut)
    ->Args({960, plain})
    ->Args({1280, plain})
    ->Args({1920, plain})
    ->Args({960, dissolve})
    ->Args({960, lut})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// A 60 fps cut of the 60 fps take at the film window's bounds, twice.
void BM_PlaySixtyFrameCut(benchmark::State& state) {
  playThrough(state,
              std::make_shared<play::CutSource>(playbackCut(
                  source60(), folder(), "project-00000000-0000-4000-8000-00000000b012", state.range(0), plain, 60)));
}
BENCHMARK(BM_PlaySixtyFrameCut)->Arg(960)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The 60 fps take itself, as the take viewer plays it, twice.
void BM_PlaySixtyFrameTake(benchmark::State& state) {
  playThrough(state, std::make_shared<play::TakeSource>(source60()));
}
BENCHMARK(BM_PlaySixtyFrameTake)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// From a seek to the moment its frame is handed over, alternating far apart.
void BM_SeekToFrame(benchmark::State& state) {
  auto compiled = compiledAt(state.range(0));
  Waiter seeked;
  play::PlaybackEngine engine({});
  engine.replace(std::make_shared<play::CutSource>(compiled));
  engine.seek(0.5, [&](bool) { seeked.set(); });
  seeked.wait();
  int64_t n = 0;
  for (auto _ : state) {
    engine.seek(n++ % 2 ? 4.5 : 1.25, [&](bool) { seeked.set(); });
    seeked.wait();
  }
}
BENCHMARK(BM_SeekToFrame)->Arg(960)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Every frame of the 6 s cut one after another, as fast as the source draws
// them, then ffmpeg scaling the same file to the same width: the ratio of
// the two rates, measured side by side.
void BM_FreeRunning(benchmark::State& state) {
  auto compiled = compiledAt(state.range(0), state.range(1));
  play::CutSource cut(compiled);
  cut.frame(0);  // warm: the worker, its model, its decoder
  double ours = 0, theirs = 0;
  std::string src = source().string();
  std::string scale = "scale=" + std::to_string(state.range(0)) + ":-2";
  const play::CutSource::Counts before = cut.counts();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 144; ++k) benchmark::DoNotOptimize(cut.frame(k / 24.0));
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    runQuietly({"ffmpeg", "-v", "error", "-i", src, "-vf", scale, "-f", "null", "-"});
    theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["framesPerSecond"] = 144.0 * state.iterations() / ours;
  state.counters["ffmpegFramesPerSecond"] = 144.0 * state.iterations() / theirs;
  state.counters["vsFFmpeg"] = theirs / ours;
  // Milliseconds a frame in each of the worker's stages, and the rest of the
  // round trip (the request, the picture through the pipe, the waits).
  const play::CutSource::Counts after = cut.counts();
  const double frames = std::max<double>(1, static_cast<double>(after.drawn - before.drawn));
  RenderStages spent = after.stages;
  spent.decode -= before.stages.decode;
  spent.draw -= before.stages.draw;
  spent.readBack -= before.stages.readBack;
  spent.scale -= before.stages.scale;
  spent.total -= before.stages.total;
  state.counters["decodeMs"] = 1000 * spent.decode / frames;
  state.counters["drawMs"] = 1000 * spent.draw / frames;
  state.counters["readBackMs"] = 1000 * spent.readBack / frames;
  state.counters["scaleMs"] = 1000 * spent.scale / frames;
  state.counters["tripMs"] = 1000 * (spent.total - spent.worker()) / frames;
}
BENCHMARK(BM_FreeRunning)
    ->Args({960, plain})
    ->Args({1280, plain})
    ->Args({1920, plain})
    ->Args({960, dissolve})
    ->Args({960, lut})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// ffmpeg decoding the 144 frames of the source as fast as it can.
void BM_FFmpegDecode(benchmark::State& state) {
  std::string src = source().string();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    runQuietly({"ffmpeg", "-v", "error", "-i", src, "-f", "null", "-"});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["framesPerSecond"] = 144.0 / (seconds / state.iterations());
}
BENCHMARK(BM_FFmpegDecode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
