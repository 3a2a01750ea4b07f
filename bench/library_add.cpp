// Adding a folder of 200 one-second WAV files to the Sounds shelf, beside
// `cp -r` of the same folder. The folder is made once (ffmpeg, then copies)
// and kept under the scratch folder; each run adds it to a fresh shelf.
// Started with KORVESSAN_BENCH_ADD_ONCE=1 it adds once and exits, so that
// farm-bench can set the whole process against `cp -r`.

#include "BenchPrograms.hpp"
#include "app/models/LibraryModel.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// One scratch folder for the run; KORVESSAN_BENCH_TREE keeps the sounds
// between runs, so a whole-process comparison times the adding, not the making.
const fs::path& scratch() {
  static const fs::path root = [] {
    const char* given = std::getenv("KORVESSAN_BENCH_TREE");
    return given && *given ? fs::path(given) : bench::scratchFolder("library-add");
  }();
  return root;
}

const fs::path& folder() {
  static const fs::path made = [] {
    fs::path root = scratch() / "Sounds to add";
    if (fs::exists(root / "Sound 200.wav")) return root;
    fs::create_directories(root);
    const fs::path first = root / "Sound 1.wav";
    bench::runQuietly(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", first.string()});
    for (int i = 2; i <= 200; ++i)
      fs::copy_file(first, root / ("Sound " + std::to_string(i) + ".wav"), fs::copy_options::overwrite_existing);
    return root;
  }();
  return made;
}

fs::path freshShelf() {
  const fs::path shelf = scratch() / "Shelf";
  fs::remove_all(shelf);
  fs::create_directories(shelf);
  ::setenv("KORVESSAN_SOUNDS_PATH", shelf.c_str(), 1);
  ::setenv("KORVESSAN_IMAGES_PATH", (shelf / "Images").c_str(), 1);
  return shelf;
}

void BM_AddFolder(benchmark::State& state) {
  const fs::path in = folder();
  for (auto _ : state) {
    state.PauseTiming();
    freshShelf();
    LibraryModel model;
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.add(std::vector<fs::path>{in}));
  }
}
BENCHMARK(BM_AddFolder)->Unit(benchmark::kMillisecond);

void BM_CopyFolder(benchmark::State& state) {
  const fs::path in = folder();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = freshShelf() / "copy";
    state.ResumeTiming();
    benchmark::DoNotOptimize(bench::runQuietly({"cp", "-r", in.string(), out.string()}));
  }
}
BENCHMARK(BM_CopyFolder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (const char* once = std::getenv("KORVESSAN_BENCH_ADD_ONCE"); once && std::string(once) == "1") {
    const fs::path in = folder();
    freshShelf();
    LibraryModel model;
    return model.add(std::vector<fs::path>{in}) ? 0 : 1;
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
