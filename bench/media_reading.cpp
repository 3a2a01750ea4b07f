// Reading a movie packet by packet directly and through the read-stall guard
// (one hand-off to a media-read thread per packet), inspecting it, and making
// a seekable copy of it.

#include "media/copies/SeekableCopy.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/read/ReadStall.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Times four operations on one generated clip that the benchmarks share through clip(). Both
// reading loops therefore see the same packets, and their packets/s counters can be set side by
// side. The first call of clip() has ffmpeg write the file into a scratch folder, which is removed
// when the static object is destroyed at exit.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

struct Clip {
  fs::path folder;
  fs::path file;
  Clip() {
    std::string pattern = (fs::temp_directory_path() / "korvessan-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    file = folder / "clip.mov";
    // Ten seconds at 24 frames a second give 240 video frames, with a keyframe at least every 48
    // frames, that is every two seconds. No sound is made.
    std::vector<std::string> argv{"ffmpeg",     "-nostdin", "-v",
                                  "error",      "-y",       "-f",
                                  "lavfi",      "-i",       "testsrc=size=320x180:rate=24:duration=10",
                                  "-c:v",       "libx264",  "-preset",
                                  "ultrafast",  "-g",       "48",
                                  file.string()};
    // The pointers lead into argv's strings, so argv must stay unchanged until the spawn; the null
    // entry ends the list.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // Waiting for ffmpeg to end means the movie is fully written before any benchmark opens it.
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, args.data(), environ) == 0) ::waitpid(pid, nullptr, 0);
  }
  ~Clip() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const Clip& clip() {
  static Clip c;
  return c;
}

void BM_ReadDirect(benchmark::State& state) {
  int64_t packets = 0;
  for (auto _ : state) {
    auto reader = MediaReader::open(clip().file);
    while (auto p = reader->copyNext()) ++packets;
  }
  state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadDirect)->Unit(benchmark::kMillisecond);

void BM_ReadThroughGuard(benchmark::State& state) {
  int64_t packets = 0;
  for (auto _ : state) {
    auto reader = MediaReader::open(clip().file);
    while (auto p = ReadStall::nextWaiting(reader)) ++packets;
    // The loop ends on the first empty result; the reader is checked before it is cancelled.
    ReadStall::check(reader, [] { return std::string("the clip"); });
    ReadStall::cancel(reader);
  }
  state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadThroughGuard)->Unit(benchmark::kMillisecond);

void BM_Inspect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MediaInspector::inspect(clip().file, std::nullopt));
}
BENCHMARK(BM_Inspect)->Unit(benchmark::kMillisecond);

void BM_SeekableCopy(benchmark::State& state) {
  for (auto _ : state) {
    fs::path copy = SeekableCopy::make(clip().file, clip().folder / "copies");
    // Deleting the copy is kept out of the timing, and the next pass doesn't find the previous one
    // in its way.
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SeekableCopy)->Unit(benchmark::kMillisecond);

}  // namespace
