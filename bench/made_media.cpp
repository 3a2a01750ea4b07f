// Made-media processing against ffmpeg on the same clip in the same run: a
// 1080p re-encode to 10-bit HEVC at the finishing bitrate, and the
// interpolator's time for one in-between frame at 1920 × 1080, and its wall
// and whole-process processor time at small sizes, on each side of the size
// below which it keeps the work on its own thread.

#include "BenchPrograms.hpp"
#include "media/made/Interpolation.hpp"
#include "media/made/MadeProcessing.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::MadeProcessing;

const fs::path& folder() {
  static const fs::path path = bench::scratchFolder("made");
  return path;
}

// Two seconds of 1080p at 24 frames a second, with picture detail that moves.
const fs::path& clip1080() {
  static const fs::path path = [] {
    fs::path out = folder() / "clip.mov";
    bench::runQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24:duration=2",
                       "-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p", out.string()});
    return out;
  }();
  return path;
}

double secondsOf(const std::function<void()>& body) {
  auto began = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void BM_Reencode1080pAgainstFfmpeg(benchmark::State& state) {
  const fs::path input = clip1080();
  const fs::path ours = folder() / "ours.mov", theirs = folder() / "theirs.mov";
  const int64_t bitrate = finishingBitrate(Size{1920, 1080}, 24);
  double oursTotal = 0, theirsTotal = 0;
  for (auto _ : state) {
    oursTotal += secondsOf([&] { process(input, Steps{}, ours); });
    theirsTotal += secondsOf([&] {
      bench::runQuietly({"ffmpeg",
                         "-v",
                         "error",
                         "-y",
                         "-i",
                         input.string(),
                         "-an",
                         "-c:v",
                         "libx265",
                         "-preset",
                         "medium",
                         "-pix_fmt",
                         "yuv420p10le",
                         "-b:v",
                         std::to_string(bitrate),
                         "-x265-params",
                         "log-level=error:keyint=24",
                         "-tag:v",
                         "hvc1",
                         theirs.string()});
    });
  }
  state.counters["ours_s"] = oursTotal / static_cast<double>(state.iterations());
  state.counters["ffmpeg_s"] = theirsTotal / static_cast<double>(state.iterations());
  // Above 1 means faster than ffmpeg.
  state.counters["speed_vs_ffmpeg"] = theirsTotal / oursTotal;
}
BENCHMARK(BM_Reencode1080pAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(2);

// A smooth grey pattern moved `shift` pixels across, for the flows to follow.
Picture wave(FramePool& frames, Size size, int shift, double across, double down) {
  Picture p = buffer(frames);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const double v = 0.5 + 0.5 * std::sin((x + shift) * across) * std::cos(y * down);
      for (int c = 0; c < 3; ++c) p.row(y)[4 * x + c] = static_cast<uint16_t>(v * 65535);
      p.row(y)[4 * x + 3] = 65535;
    }
  return p;
}

// One in-between frame an iteration, of the wave moved `shift` pixels.
void interpolateWaves(benchmark::State& state, Size size, int shift, double across, double down) {
  auto frames = pool(rgba(size));
  Picture a = wave(*frames, size, 0, across, down), b = wave(*frames, size, shift, across, down);
  Interpolation interpolation(size, 2);
  for (auto _ : state) {
    std::vector<Picture> between = interpolation.frames(a, b);
    benchmark::DoNotOptimize(between);
    std::swap(a, b);
  }
}

void BM_InterpolateOneFrame1080p(benchmark::State& state) {
  interpolateWaves(state, {1920, 1080}, 12, 0.05, 0.03);
}
// The time of one iteration is the time of one in-between frame.
BENCHMARK(BM_InterpolateOneFrame1080p)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InterpolateOneSmallFrame(benchmark::State& state) {
  interpolateWaves(state, {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}, 3, 0.2, 0.12);
}
// Processor time is the whole process's, OpenCV's workers included.
BENCHMARK(BM_InterpolateOneSmallFrame)
    ->Args({320, 180})
    ->Args({640, 360})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
