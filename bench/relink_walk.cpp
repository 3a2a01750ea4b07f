// The relink search's walk of a drive of 100,000 files (day, card and clip
// folders of clips, sound and sidecar files, a hidden trash folder) looking
// for fourteen take names, beside `find <root> -iname '*.mov'` walking the
// same tree. KORVESSAN_BENCH_TREE keeps the tree between runs.

#include "BenchPrograms.hpp"
#include "app/rooms/system/RelinkSearch.hpp"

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
    fs::path r = given && *given ? fs::path(given) : bench::scratchFolder("relink-walk") / "Shoot SSD";
    if (fs::exists(r / ".made")) return r;
    const char* kinds[] = {".MOV", ".mov", ".wav", ".xml", ".jpg"};
    int made = 0;
    for (int day = 1; day <= 10 && made < 100'000; ++day)
      for (int card = 1; card <= 40; ++card) {
        fs::path folder = r / ("Day " + std::to_string(day)) / ("Card " + std::to_string(card));
        fs::create_directories(folder);
        for (int clip = 1; clip <= 250; ++clip, ++made)
          std::ofstream(folder / ("A" + std::to_string(card) + "_C" + std::to_string(clip) + kinds[made % 5]));
      }
    fs::create_directories(r / ".Trashes");
    std::ofstream(r / ".made") << made;
    return r;
  }();
  return root;
}

std::set<std::string> wanted() {
  std::set<std::string> names;
  for (int i = 1; i <= 14; ++i)
    names.insert(RelinkSearch::key("A" + std::to_string(i) + "_C" + std::to_string(i * 7) + ".mov"));
  return names;
}

void BM_RelinkWalk(benchmark::State& state) {
  const std::string root = tree().string();
  const auto names = wanted();
  size_t found = 0;
  for (auto _ : state) {
    found = RelinkSearch::files(names, root, {}).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = double(found);
}
BENCHMARK(BM_RelinkWalk)->Unit(benchmark::kMillisecond);

void BM_FindInameMov(benchmark::State& state) {
  const std::string root = tree().string();
  for (auto _ : state) benchmark::DoNotOptimize(bench::runQuietly({"find", root, "-iname", "*.mov"}));
}
BENCHMARK(BM_FindInameMov)->Unit(benchmark::kMillisecond);

}  // namespace
