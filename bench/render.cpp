// Compiling a long cut, drawing single frames at several sizes and worker
// thread counts, one exact 1080p frame written as PNG against ffmpeg doing
// the same from the same source, and exports of a plain 30 s cut and of a
// dissolve against ffmpeg making the same files with the same encoder
// settings in the same run, in time on the clock and in processor time.
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    // Another build's worker, to set one build against another.
    const char* other = std::getenv("KORVESSAN_BENCH_PROGRAM");
    RenderWorker::setDefaultProgram(fs::path(other ? other : KORVESSAN_BINARY));
    return scratchFolder("render");
  }();
  return path;
}

// 1920×1080, 24 fps, `seconds` of a moving test pattern.
fs::path source(const std::string& pattern, int seconds) {
  return testMovie(folder() / (pattern + "-" + std::to_string(seconds) + ".mov"), seconds, pattern);
}

// 1920×1080, 24 fps, 4 s of moving test pattern.
const fs::path& source1080() {
  static fs::path path = [] {
    fs::path p = folder() / "source1080.mov";
    return testMovie(p, 4);
  }();
  return path;
}

Project filmOf(const fs::path& source, int clips, double clipSeconds) {
  Project project("Bench");
  project.id = "project-00000000-0000-4000-8000-00000000b001";
  MediaAsset asset = MediaInspector::inspect(source, std::nullopt);
  project.assets = {asset};
  Sequence& cut = project.sequences.at(0);
  cut.width = 1920;
  cut.height = 1080;
  cut.frameRate = FrameRate(24, 1);
  for (int i = 0; i < clips; ++i)
    cut.clips.push_back(Clip("clip-" + std::to_string(i), asset.id, "Clip", ClipKind::video, 0,
                             MediaTime(static_cast<int64_t>(i) * static_cast<int64_t>(clipSeconds * 24), 24),
                             MediaRange(MediaTime::zero, MediaTime(static_cast<int64_t>(clipSeconds * 24), 24)), 1));
  return project;
}

void BM_Compile2000Clips(benchmark::State& state) {
  Project film = filmOf(source1080(), 2000, 1);
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  SequenceRenderer::compile(film, options);  // the clock and the probe are once per cache and process
  for (auto _ : state) benchmark::DoNotOptimize(SequenceRenderer::compile(film, options));
}
BENCHMARK(BM_Compile2000Clips)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame fitted into 960, 1280 or 1920 with llvmpipe on 2 or 8 threads.
void BM_Frame(benchmark::State& state) {
  Project film = filmOf(source1080(), 1, 4);
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  auto compiled = SequenceRenderer::compile(film, options);
  RenderWorker::Options workerOptions;
  workerOptions.environment["LP_NUM_THREADS"] = std::to_string(state.range(1));
  RenderWorker worker(workerOptions);
  fs::path png = folder() / "frame.png";
  int64_t n = 0;
  SequenceRenderer::frame(worker, *compiled, MediaTime(1, 24), png, state.range(0));
  for (auto _ : state) {
    // Frames one after another, as watching a stretch asks for them.
    SequenceRenderer::frame(worker, *compiled, MediaTime(24 + (n++ % 48), 24), png, state.range(0));
  }
}
BENCHMARK(BM_Frame)->ArgsProduct({{960, 1280, 1920}, {2, 8}})->Unit(benchmark::kMillisecond)->Iterations(10);

// An exact 1080p frame at T as PNG, warm worker, against ffmpeg -ss T.
void BM_ExactFramePNG(benchmark::State& state) {
  Project film = filmOf(source1080(), 1, 4);
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  auto compiled = SequenceRenderer::compile(film, options);
  RenderWorker worker;
  fs::path png = folder() / "exact.png";
  SequenceRenderer::frame(worker, *compiled, MediaTime(10, 24), png, 1920);  // warm
  int64_t n = 0;
  for (auto _ : state) {
    // A fresh seek every time, as ffmpeg makes one.
    SequenceRenderer::frame(worker, *compiled, MediaTime(n++ % 2 ? 60 : 30, 24), png, 1920);
  }
}
BENCHMARK(BM_ExactFramePNG)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FFmpegFramePNG(benchmark::State& state) {
  std::string src = source1080().string();
  std::string png = (folder() / "ffmpeg.png").string();
  int64_t n = 0;
  for (auto _ : state)
    runQuietly({"ffmpeg", "-v", "error", "-y", "-ss", n++ % 2 ? "2.5" : "1.25", "-i", src, "-frames:v", "1", png});
}
BENCHMARK(BM_FFmpegFramePNG)->Unit(benchmark::kMillisecond)->Iterations(10);

// User and system time of this process and of the children it has waited for.
double processorSeconds(int who) {
  rusage used{};
  ::getrusage(who, &used);
  return used.ru_utime.tv_sec + used.ru_stime.tv_sec + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}
double processorSeconds() {
  return processorSeconds(RUSAGE_SELF) + processorSeconds(RUSAGE_CHILDREN);
}

// x264 as the export sets it, for ffmpeg's side.
const std::vector<std::string> sameEncoder{
    "-c:v",    "libx264",     "-preset", "medium",           "-crf",  "18",         "-profile:v", "high", "-pix_fmt",
    "yuv420p", "-colorspace", "bt709",   "-color_primaries", "bt709", "-color_trc", "bt709",      "-an"};

// Our export of `film` and then ffmpeg's command making the same file: the
// speed of ours as a share of ffmpeg's, measured side by side.
void exportAgainst(benchmark::State& state, const Project& film, std::vector<std::string> ffmpeg) {
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  auto compiled = SequenceRenderer::compile(film, options);
  fs::path ours = folder() / "ours.mp4", theirs = folder() / "theirs.mp4";
  ffmpeg.insert(ffmpeg.end(), sameEncoder.begin(), sameEncoder.end());
  ffmpeg.push_back(theirs.string());
  double oursSeconds = 0, theirSeconds = 0, oursCPU = 0, theirCPU = 0, workerCPU = 0;
  for (auto _ : state) {
    fs::remove(ours);
    auto start = std::chrono::steady_clock::now();
    double cpu = processorSeconds(), children = processorSeconds(RUSAGE_CHILDREN);
    SequenceRenderer::exportCut(compiled, ours, "h264", std::nullopt);
    workerCPU += processorSeconds(RUSAGE_CHILDREN) - children;
    oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    oursCPU += processorSeconds() - cpu;
    start = std::chrono::steady_clock::now();
    cpu = processorSeconds();
    runQuietly(ffmpeg);
    theirSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    theirCPU += processorSeconds() - cpu;
  }
  state.counters["seconds"] = oursSeconds / state.iterations();
  state.counters["ffmpegSeconds"] = theirSeconds / state.iterations();
  state.counters["vsFFmpeg"] = theirSeconds / oursSeconds;
  // Processor time, which a machine busy with other work changes far less
  // than the time on the clock: ours is this process's encoders and the
  // render worker it waited for at the export's end.
  state.counters["cpuSeconds"] = oursCPU / state.iterations();
  state.counters["ffmpegCpuSeconds"] = theirCPU / state.iterations();
  state.counters["cpuVsFFmpeg"] = theirCPU / oursCPU;
  state.counters["workerCpuSeconds"] = workerCPU / state.iterations();
}

// A plain 30 s 1080p cut of one take against ffmpeg encoding the take.
void BM_ExportPlain30s(benchmark::State& state) {
  fs::path take = source("testsrc2", 30);
  exportAgainst(state, filmOf(take, 1, 30), {"ffmpeg", "-v", "error", "-y", "-i", take.string()});
}
BENCHMARK(BM_ExportPlain30s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Two 5 s clips joined by a 1 s dissolve against ffmpeg's xfade.
void BM_ExportDissolve10s(benchmark::State& state) {
  fs::path a = source("testsrc2", 30), b = source("testsrc", 8);
  Project film = filmOf(a, 1, 5);
  MediaAsset second = MediaInspector::inspect(b, std::nullopt);
  film.assets.push_back(second);
  Clip in("b", second.id, "B", ClipKind::video, 0, MediaTime(120, 24),
          MediaRange(MediaTime(24, 24), MediaTime(120, 24)), 1);
  in.transition = ClipTransition("dissolve", 24, 0.5, 0.5);
  film.sequences.at(0).clips.push_back(in);
  exportAgainst(state, film,
                {"ffmpeg", "-v", "error", "-y", "-i", a.string(), "-i", b.string(), "-filter_complex",
                 "[0:v]trim=0:5.5,setpts=PTS-STARTPTS[a];[1:v]trim=0.5:6,setpts=PTS-STARTPTS[b];"
                 "[a][b]xfade=transition=fade:duration=1:offset=4.5"});
}
BENCHMARK(BM_ExportDissolve10s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
