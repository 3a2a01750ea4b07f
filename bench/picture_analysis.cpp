// Picture analysis against ffmpeg in the same run: the cut points of a minute
// of 1080p with a face, cold (nothing kept) and warm (every chunk kept),
// against ffmpeg decoding it scaled to 960 wide; and a minute of a screen
// recording's activity against ffmpeg decoding it at 4 frames a second,
// 480 wide and grey. Compare the wall times of each pair.

#include "BenchPrograms.hpp"
#include "media/checks/CutPoints.hpp"
#include "media/checks/ScreenActivity.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

const fs::path& folder() {
  static fs::path f = scratchFolder("picture-analysis");
  return f;
}

// A minute of the portrait drifting slowly over a dark 1920×1080 frame, 24 fps.
const fs::path& faceTake() {
  static fs::path file = [] {
    fs::path out = folder() / "take.mov";
    runQuietly({"ffmpeg",
                "-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "color=c=0x303030:s=1920x1080:r=24:d=60",
                "-loop",
                "1",
                "-framerate",
                "24",
                "-i",
                std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg",
                "-filter_complex",
                "[1]scale=720:720[f];[0][f]overlay=x='600+40*sin(t/3)':y=180:shortest=1",
                "-t",
                "60",
                "-c:v",
                "libx264",
                "-preset",
                "veryfast",
                "-pix_fmt",
                "yuv420p",
                out.string()});
    return out;
  }();
  return file;
}

const fs::path& recording() {
  static fs::path file = testMovie(folder() / "recording.mov", 60, "testsrc2");
  return file;
}

template <class Work>
void timed(benchmark::State& state, Work work) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    work();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_CutPointsCold(benchmark::State& state) {
  MediaAsset take = MediaInspector::inspect(faceTake(), std::nullopt);
  int run = 0;
  CutPoints::Measured measured;
  timed(state, [&] { measured = CutPoints::measure(take, 0, 60, folder() / ("cold-" + std::to_string(run++))); });
  state.counters["faceSeconds"] = measured.faceSeconds;
  state.counters["blinks"] = static_cast<double>(measured.blinks.size());
}
BENCHMARK(BM_CutPointsCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Every chunk kept by the cold run.
void BM_CutPointsWarm(benchmark::State& state) {
  MediaAsset take = MediaInspector::inspect(faceTake(), std::nullopt);
  CutPoints::measure(take, 0, 60, folder() / "cold-0");
  timed(state, [&] { benchmark::DoNotOptimize(CutPoints::measure(take, 0, 60, folder() / "cold-0")); });
}
BENCHMARK(BM_CutPointsWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FFmpegScaled960(benchmark::State& state) {
  const std::string take = faceTake().string();
  timed(state, [&] { runQuietly({"ffmpeg", "-v", "error", "-i", take, "-vf", "scale=960:-2", "-f", "null", "-"}); });
}
BENCHMARK(BM_FFmpegScaled960)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScreenActivityCold(benchmark::State& state) {
  MediaAsset rec = MediaInspector::inspect(recording(), std::nullopt);
  int run = 0;
  size_t samples = 0;
  timed(state, [&] {
    samples = ScreenActivity::measure(rec, 0, 60, folder() / ("activity-" + std::to_string(run++))).size();
  });
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_ScreenActivityCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FFmpegGrey4fps(benchmark::State& state) {
  const std::string rec = recording().string();
  timed(state, [&] {
    runQuietly({"ffmpeg", "-v", "error", "-i", rec, "-vf", "fps=4,scale=480:-2,format=gray", "-f", "null", "-"});
  });
}
BENCHMARK(BM_FFmpegGrey4fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
