// Drawing frames of a cut: a plain clip, a graded, blurred and masked one, a
// dissolve and the zoom transition, at three sizes on two and eight llvmpipe
// threads; a 1080p dissolve of two sources against ffmpeg's xfade on the
// same sources; and a 1080p clip over another with a pixel grid against the
// same two clips without it.
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

const fs::path& folder() {
  static fs::path path = [] {
    RenderWorker::setDefaultProgram(fs::path(KORVESSAN_BINARY));
    return scratchFolder("compositor");
  }();
  return path;
}

// 1920×1080, 24 fps, 4 s of a moving test pattern.
fs::path source(const std::string& name, const std::string& pattern) {
  return testMovie(folder() / name, 4, pattern);
}

enum Kind { plain, graded, dissolve, zoom };

// Two clips of 2 s cut at 2 s; the second comes in through the transition.
Project filmOf(Kind kind) {
  Project project("Bench");
  project.id = "project-00000000-0000-4000-8000-00000000b002";
  MediaAsset a = MediaInspector::inspect(source("a.mov", "testsrc2"), std::nullopt);
  MediaAsset b = MediaInspector::inspect(source("b.mov", "testsrc"), std::nullopt);
  project.assets = {a, b};
  Sequence& cut = project.sequences.at(0);
  cut.width = 1920;
  cut.height = 1080;
  cut.frameRate = FrameRate(24, 1);
  Clip first("a", a.id, "A", ClipKind::video, 0, MediaTime::zero, MediaRange(MediaTime::zero, MediaTime(48, 24)), 1);
  Clip second("b", b.id, "B", ClipKind::video, 0, MediaTime(48, 24), MediaRange(MediaTime(24, 24), MediaTime(48, 24)),
              1);
  if (kind == graded) {
    first.grade.exposure = 0.3;
    first.grade.contrast = 1.1;
    first.grade.saturation = 1.2;
    first.effects = std::vector<ClipEffect>{
        ClipEffect("blur", "blur", {{"radius", 6}}),
        ClipEffect("mask", "mask", {{"x", 0.2}, {"y", 0.2}, {"w", 0.6}, {"h", 0.6}, {"shape", "ellipse"}})};
  }
  if (kind == dissolve || kind == zoom) {
    ClipTransition t(kind == dissolve ? "dissolve" : "zoom", 24, 0.5, 0.5);
    if (kind == zoom) t.source = BuiltInTransitions::source("zoom");
    second.transition = t;
  }
  cut.clips = {first, second};
  return project;
}

// ms per frame fitted into 960, 1280 or 1920 on 2 or 8 llvmpipe threads;
// the frames of the transition's second or the first clip's.
void BM_Draw(benchmark::State& state) {
  Kind kind = static_cast<Kind>(state.range(0));
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  auto compiled = SequenceRenderer::compile(filmOf(kind), options);
  RenderWorker::Options workerOptions;
  workerOptions.environment["LP_NUM_THREADS"] = std::to_string(state.range(2));
  RenderWorker worker(workerOptions);
  int64_t size = state.range(1);
  int64_t first = kind == plain || kind == graded ? 12 : 36;
  worker.frame(*compiled, MediaTime(first, 24), size, 60);  // warm: the worker, its model, its shaders
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(worker.frame(*compiled, MediaTime(first + n++ % 24, 24), size, 60));
}
BENCHMARK(BM_Draw)
    ->ArgNames({"kind", "size", "threads"})
    ->ArgsProduct({{plain, graded, dissolve, zoom}, {960, 1280, 1920}, {2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

// The 72 frames of a 1080p cut with a 1 s dissolve in the middle, in order,
// against ffmpeg's xfade making the same 72 frames from the same sources.
void BM_Dissolve1080(benchmark::State& state) {
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  auto compiled = SequenceRenderer::compile(filmOf(dissolve), options);
  RenderWorker worker;
  worker.frame(*compiled, MediaTime(0, 24), 1920, 60);
  for (auto _ : state)
    for (int64_t f = 0; f < 72; ++f) benchmark::DoNotOptimize(worker.frame(*compiled, MediaTime(f, 24), 1920, 60));
  state.counters["frames"] = 72;
}
BENCHMARK(BM_Dissolve1080)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FFmpegXfade1080(benchmark::State& state) {
  std::string a = source("a.mov", "testsrc2").string(), b = source("b.mov", "testsrc").string();
  for (auto _ : state)
    runQuietly({"ffmpeg", "-v", "error", "-i", a, "-i", b, "-filter_complex",
                "[0:v]trim=0:2.5,setpts=PTS-STARTPTS[a];[1:v]trim=0.5:2,setpts=PTS-STARTPTS[b];"
                "[a][b]xfade=transition=fade:duration=1:offset=1.5,format=rgb24",
                "-f", "null", "-"});
  state.counters["frames"] = 72;
}
BENCHMARK(BM_FFmpegXfade1080)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 16 × 9 grid whose subject wanders a cell a sample, 4 s of samples.
std::string wanderingTrack() {
  std::string track = "pixelGrid v1 16 9 15.0 0.0";
  for (int n = 0; n < 60; ++n) {
    track += '\n';
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 16; ++c) track += "0123456789abcdef"[std::abs(c - n % 16) < 3 && r > 2 ? 15 - r : 0];
  }
  return track;
}

// ms per 1080p frame of testsrc2 on V1 under testsrc on V2, with (1) or
// without (0) a pixel grid on the V2 clip.
void BM_PixelGrid1080(benchmark::State& state) {
  Project project = filmOf(plain);
  Sequence& cut = project.sequences.at(0);
  Clip over = cut.clips.at(1);
  over.id = "over";
  over.layer = 1;
  over.start = MediaTime::zero;
  if (state.range(0) == 1)
    over.effects = std::vector<ClipEffect>{
        ClipEffect("grid", "pixelGrid", {{"cells", 16}}, std::nullopt, std::nullopt, wanderingTrack())};
  cut.clips = {cut.clips.at(0), over};
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  auto compiled = SequenceRenderer::compile(project, options);
  RenderWorker worker;
  worker.frame(*compiled, MediaTime(0, 24), 1920, 60);
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(worker.frame(*compiled, MediaTime(n++ % 48, 24), 1920, 60));
}
BENCHMARK(BM_PixelGrid1080)
    ->ArgName("grid")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(24)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
