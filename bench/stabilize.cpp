// Measuring the shake of a 10-second 1080p clip (15 pictures a second at 480
// pixels, registered pair by pair), cold, beside ffmpeg's own shake detection
// (vidstabdetect) of the same file in the same run.

#include "BenchPrograms.hpp"

#include "media/checks/TimelineAnalysis.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

const fs::path& folder() {
  static fs::path f = bench::scratchFolder("stabilize");
  return f;
}

const fs::path& movie() {
  static fs::path file = bench::testMovie(folder() / "clip.mp4", 10);
  return file;
}

void BM_Stabilize(benchmark::State& state) {
  MediaAsset asset = MediaInspector::inspect(movie(), std::nullopt);
  Clip clip("clip", asset.id, "clip", ClipKind::video, 0, MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 10), 1);
  int run = 0;
  for (auto _ : state) {
    // A new cache folder each time: the measure, not the cached read.
    fs::path cache = folder() / ("cache-" + std::to_string(run++));
    TimelineAnalysis::Keys keys = TimelineAnalysis::stabilize(asset, clip, cache);
    benchmark::DoNotOptimize(keys);
    state.counters["pictures"] = double(keys["dx"].size());
  }
}
BENCHMARK(BM_Stabilize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegVidstabdetect(benchmark::State& state) {
  const std::string transforms = (folder() / "transforms.trf").string();
  for (auto _ : state)
    benchmark::DoNotOptimize(bench::runQuietly({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie().string(),
                                                "-vf", "vidstabdetect=result=" + transforms, "-f", "null", "-"}));
}
BENCHMARK(BM_FfmpegVidstabdetect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
