// Sorting a dropped shoot folder of 5,000 files (scene, setup and take
// folders of clips, sound, scripts and stray files) beside `find -type f`
// walking the same tree. KORVESSAN_BENCH_TREE keeps the tree between runs,
// so that a whole-process comparison times the walk, not the making.

#include "BenchPrograms.hpp"
#include "app/models/FootageFiles.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

const fs::path& tree() {
  static const fs::path root = [] {
    const char* given = std::getenv("KORVESSAN_BENCH_TREE");
    fs::path r = given && *given ? fs::path(given) : bench::scratchFolder("footage-expand") / "Shoot";
    if (fs::exists(r / ".made")) return r;
    const char* kinds[] = {".mov", ".MP4", ".wav", ".txt", ".jpg"};
    int made = 0;
    for (int scene = 1; scene <= 50; ++scene)
      for (char setup = 'A'; setup <= 'D'; ++setup) {
        fs::path folder = r / ("Scene " + std::to_string(scene) + " Dock") / std::string(1, setup);
        fs::create_directories(folder);
        for (int take = 1; take <= 25; ++take, ++made)
          std::ofstream(folder / ("take" + std::to_string(take) + kinds[made % 5])) << "x";
      }
    std::ofstream(r / ".made") << made;
    return r;
  }();
  return root;
}

void BM_Expand(benchmark::State& state) {
  const std::vector<fs::path> dropped{tree()};
  size_t found = 0;
  for (auto _ : state) {
    const auto sorted = FootageFiles::expand(dropped);
    found = sorted.footage.size() + sorted.scripts.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["footage"] = double(found);
}
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond);

void BM_FindTypeF(benchmark::State& state) {
  const std::string root = tree().string();
  for (auto _ : state) benchmark::DoNotOptimize(bench::runQuietly({"find", root, "-type", "f"}));
}
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond);

}  // namespace
