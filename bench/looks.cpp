// Looks processing against ffmpeg on the same inputs: reading a 65-point
// ".cube" file into its colour cube against ffmpeg's lut3d loading the same
// file for one tiny frame, and 1080p frames graded with a LUT, halation and
// grain in a render worker against ffmpeg's lut3d, gblur and noise.
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/looks/LookPipeline.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/gl/Filters.hpp"
#include "media/render/gl/GLDevice.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <GLES3/gl32.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

const fs::path& folder() {
  static fs::path path = [] {
    // Another build's worker can be named to set two builds side by side.
    const char* worker = std::getenv("KORVESSAN_BENCH_WORKER");
    RenderWorker::setDefaultProgram(fs::path(worker && *worker ? worker : KORVESSAN_BINARY));
    return scratchFolder("looks");
  }();
  return path;
}

// A warm grade over 65 points: 274,625 rows of text.
const fs::path& bigCube() {
  static fs::path path = [] {
    fs::path p = folder() / "big.cube";
    CubeLUT warm = CubeLUT::make(65, CubeLUT::Kind::threeD, std::string("Warm"), [](const CubeLUT::RGB& c) {
      return CubeLUT::RGB{std::pow(c[0], 0.9f), c[1], std::pow(c[2], 1.1f)};
    });
    std::ofstream(p, std::ios::binary) << warm.text();
    return p;
  }();
  return path;
}

void BM_CubeLoad65(benchmark::State& state) {
  const fs::path& cube = bigCube();
  for (auto _ : state) benchmark::DoNotOptimize(CubeLUT::load(cube).cubeData());
}
BENCHMARK(BM_CubeLoad65)->Unit(benchmark::kMillisecond);

void BM_FFmpegLut3dLoad65(benchmark::State& state) {
  std::string cube = bigCube().string();
  for (auto _ : state)
    runQuietly({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=black:s=16x16:d=0.04", "-vf", "lut3d=file=" + cube,
                "-f", "null", "-"});
}
BENCHMARK(BM_FFmpegLut3dLoad65)->Unit(benchmark::kMillisecond);

// 1920×1080, 24 fps, 1 s of a moving test pattern.
const fs::path& source() {
  static fs::path path = [] {
    fs::path p = folder() / "a.mov";
    return testMovie(p, 1);
  }();
  return path;
}

constexpr int frames = 24;

// The same frames graded with the parts of the look the range names (1 the
// LUT, 2 halation, 4 grain; 0 none), so each part's share shows beside the
// decode and readback.
void BM_GradedFrames1080(benchmark::State& state) {
  Project project("Bench");
  project.id = "project-00000000-0000-4000-8000-00000000b043";
  MediaAsset a = MediaInspector::inspect(source(), std::nullopt);
  project.assets = {a};
  Sequence& cut = project.sequences.at(0);
  cut.width = 1920;
  cut.height = 1080;
  cut.frameRate = FrameRate(24, 1);
  cut.clips = {
      Clip("a", a.id, "A", ClipKind::video, 0, MediaTime::zero, MediaRange(MediaTime::zero, MediaTime(1, 1)), 1)};
  LookContext looks;
  const int64_t parts = state.range(0);
  LookSettings look{"Bench", std::nullopt, 1, {}, {}, "you", std::nullopt};
  if (parts & 1) look.lut = bigCube().string();
  if (parts & 2) look.filters["halation"] = 1;
  if (parts & 4) look.filters["grain"] = 1;
  looks.look.film = look;
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  if (parts) options.looks = looks;
  auto compiled = SequenceRenderer::compile(project, options);
  RenderWorker worker;
  worker.frame(*compiled, MediaTime(0, 24), 1920, 60);  // warm: the worker, its shaders, the LUT
  for (auto _ : state)
    for (int64_t f = 0; f < frames; ++f) benchmark::DoNotOptimize(worker.frame(*compiled, MediaTime(f, 24), 1920, 60));
  state.counters["frames"] = frames;
}
BENCHMARK(BM_GradedFrames1080)
    ->ArgName("parts")
    ->Arg(7)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The look's passes alone on a 1080p picture already on the GPU, in this
// process: the frames above less their decoding, drawing and reading back.
void BM_LookPasses1080(benchmark::State& state) {
  GLDevice device;
  constexpr int W = 1920, H = 1080;
  std::vector<float> rgba(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float* p = &rgba[(size_t(y) * W + x) * 4];
      p[0] = float(x) / W;
      p[1] = float(y) / H;
      p[2] = float((x * 7 + y * 3) % 256) / 255;
      p[3] = 1;
    }
  Filters filters(W, H);
  GLImage picture = GLImage::fromFloats(W, H, rgba.data());
  const int64_t parts = state.range(0);
  LookSettings look{"Bench", std::nullopt, 1, {}, {}, "you", std::nullopt};
  if (parts & 1) look.lut = bigCube().string();
  if (parts & 2) look.filters["halation"] = 1;
  if (parts & 4) look.filters["grain"] = 1;
  LookPipeline::apply(look, filters, picture, 0);
  glFinish();
  int64_t frame = 0;
  for (auto _ : state) {
    for (int f = 0; f < frames; ++f) LookPipeline::apply(look, filters, picture, frame++);
    glFinish();
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_LookPasses1080)
    ->ArgName("parts")
    ->Arg(7)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_FFmpegGradedFrames1080(benchmark::State& state) {
  std::string in = source().string(), cube = bigCube().string();
  for (auto _ : state)
    runQuietly({"ffmpeg", "-v", "error", "-i", in, "-vf",
                "lut3d=file=" + cube + ",gblur=sigma=30,noise=alls=20:allf=t,format=rgb24", "-frames:v",
                std::to_string(frames), "-f", "null", "-"});
  state.counters["frames"] = frames;
}
BENCHMARK(BM_FFmpegGradedFrames1080)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
