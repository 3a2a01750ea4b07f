// One rectangle detection on a 640×360 shot of a screen on a dark wall,
// beside decoding that shot from its H.264 file: the detection should cost
// no more than three decodings.

#include "media/vision/Rectangles.hpp"
#include "BenchPrograms.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

// A second of a dark wall with a bright, busy screen on it.
const MediaAsset& shot() {
  static const MediaAsset asset = [] {
    const fs::path file = bench::scratchFolder("rectangles") / "screen.mp4";
    bench::runQuietly({"ffmpeg",
                       "-v",
                       "error",
                       "-y",
                       "-f",
                       "lavfi",
                       "-i",
                       "color=c=0x181818:s=640x360:r=25:d=1",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc=s=240x135:r=25:d=1",
                       "-filter_complex",
                       "[0]noise=alls=12:allf=t[wall];[wall][1]overlay=x=200:y=112:shortest=1",
                       "-c:v",
                       "libx264",
                       "-preset",
                       "veryfast",
                       "-pix_fmt",
                       "yuv420p",
                       file.string()});
    return MediaInspector::inspect(file, std::nullopt);
  }();
  return asset;
}

void BM_DecodePicture(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SourceFrames::image(shot(), 0.5, 640));
}
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond);

void BM_DetectRectangles(benchmark::State& state) {
  const vision::Picture picture = SourceFrames::image(shot(), 0.5, 640);
  size_t found = 0;
  for (auto _ : state) {
    found = vision::threadRectangleDetector().detect(picture, vision::RectangleRequest{}).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = double(found);
}
BENCHMARK(BM_DetectRectangles)->Unit(benchmark::kMillisecond);

}  // namespace
