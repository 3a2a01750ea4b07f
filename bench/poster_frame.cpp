// A take's poster frame (one eighth of the way in, scaled into 480 × 480)
// from a 20-second 1080p H.264 take, opened and decoded in process, against
// the ffmpeg program asked for the same picture of the same file. The
// counters give CPU seconds per picture, children included, which says more
// than the wall on a shared machine.

#include "BenchPrograms.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/PictureGrab.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

constexpr double takeSeconds = 20;
constexpr double posterSeconds = takeSeconds * 3 / 24;

struct Take {
  fs::path folder = bench::scratchFolder("poster");
  fs::path file = bench::testMovie(folder / "take.mov", takeSeconds);
  ~Take() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const fs::path& take() {
  static Take made;
  return made.file;
}

void BM_PosterFrameInProcess(benchmark::State& state) {
  const fs::path& file = take();
  double cpu = bench::cpuSecondsWithChildren();
  for (auto _ : state) {
    auto input = MediaInput::open(file);
    auto picture = pictureAt(*input, posterSeconds, 480, 480, 0.5);
    if (!picture || picture->width != 480) state.SkipWithError("no poster frame");
    benchmark::DoNotOptimize(picture);
  }
  state.counters["cpu_s"] =
      benchmark::Counter((bench::cpuSecondsWithChildren() - cpu) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PosterFrameInProcess)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PosterFrameFFmpegProgram(benchmark::State& state) {
  const fs::path& file = take();
  std::string at = std::to_string(posterSeconds);
  double cpu = bench::cpuSecondsWithChildren();
  for (auto _ : state) {
    int status = bench::runQuietly({"ffmpeg", "-nostdin", "-ss", at, "-i", file.string(), "-frames:v", "1", "-vf",
                                    "scale=480:480:force_original_aspect_ratio=decrease", "-f", "rawvideo", "-pix_fmt",
                                    "rgb24", "-y", "/dev/null"});
    if (status != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["cpu_s"] =
      benchmark::Counter((bench::cpuSecondsWithChildren() - cpu) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PosterFrameFFmpegProgram)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
