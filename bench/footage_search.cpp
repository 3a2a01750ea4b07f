// The footage search over a film of 400 takes of ten shots, each shot with a
// picture, a words and a screen row, all with vectors, and one planted line
// "The dog runs along the beach at dawn". The query is "dog running on the
// beach". plantedFirst is 1 when the planted shot comes first; readShare is
// the search's own reads alone (every shot, the query's full-text words and
// the generation), timed in the same run, over the whole search: at or above
// 0.5 the search costs no more than what it must read. wordsLoadMs is the
// words file's load; meaningNear and meaningFar are the meanings of "a dog
// running on the beach" with "a puppy playing by the sea" and with "a
// spreadsheet of quarterly taxes".

#include "BenchPrograms.hpp"
#include "core/index/FootageSearch.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

constexpr const char* query = "dog running on the beach";
constexpr const char* plantedLine = "The dog runs along the beach at dawn";

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Film {
  std::unique_ptr<ProjectStore> store;
  std::string planted;
};

Film& film() {
  static Film made = [] {
    Film f;
    f.store = ProjectStore::create(bench::scratchFolder("footage-search") / "Search.korvessan", "Search");
    const char* places[] = {"kitchen", "harbour", "office", "forest", "station", "garden", "bridge", "street"};
    const char* things[] = {"a woman reads a letter",  "two men argue",       "a dog sleeps by the door",
                            "rain runs down a window", "a car pulls away",    "children play football",
                            "a phone rings",           "waves break on rocks"};
    const char* lines[] = {"I told you not to come back", "Where were you last night",  "The train leaves at six",
                           "Keep walking and don't look", "We should have stayed home", "Is the dog inside"};
    const char* signs[] = {"EXIT", "OPEN 24 HOURS", "PLATFORM 4", "NO PARKING", "CAFE", "DANGER"};
    IndexStore index = f.store->index();
    for (int t = 0; t < 400; ++t) {
      const std::string take = "take-" + std::to_string(t);
      std::vector<Shot> shots;
      std::vector<IndexSearchRow> rows;
      for (int n = 1; n <= 10; ++n) {
        const int k = t * 10 + n;
        Shot shot{take + "-shot-" + std::to_string(n), take, n, n * 4.0, n * 4.0 + 4, {"/k/" + take}};
        const std::string picture = std::string("Wide on a ") + places[k % 8] + ": " + things[(k / 8) % 8] + ".";
        shot.look = ShotLook{picture, "wide", "static", {}, places[k % 8], {}};
        std::string words = lines[k % 6];
        if (t == 217 && n == 6) {
          words = plantedLine;
          f.planted = shot.id;
        }
        const std::string screen = signs[(k / 6) % 6];
        for (const auto& [kind, text] :
             {std::pair{IndexSearchRow::Kind::picture, picture}, std::pair{IndexSearchRow::Kind::words, words},
              std::pair{IndexSearchRow::Kind::screen, screen}})
          rows.push_back({shot.id, take, kind, text, shot.start, FootageSearch::vector(text)});
        shots.push_back(std::move(shot));
      }
      index.replaceShots(take, shots, {});
      index.replaceSearchRows(take, rows);
    }
    return f;
  }();
  return made;
}

void BM_SearchFootage(benchmark::State& state) {
  Film& f = film();
  FootageSearch::forgetEmbedding();
  const auto loadStart = std::chrono::steady_clock::now();
  const auto dog = FootageSearch::vector("a dog running on the beach");
  const double load = seconds(std::chrono::steady_clock::now() - loadStart);
  const auto puppy = FootageSearch::vector("a puppy playing by the sea");
  const auto taxes = FootageSearch::vector("a spreadsheet of quarterly taxes");
  if (!dog || !puppy || !taxes) {
    state.SkipWithError("the words file could not be read");
    return;
  }
  // The first search fills the vector cache, as any later one finds it.
  FootageSearch::search(query, *f.store, nullptr);
  const std::vector<std::string> words = FootageSearch::tokens(query);
  double searching = 0, reading = 0;
  bool plantedFirst = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<FootageSearch::Hit> hits = FootageSearch::search(query, *f.store, nullptr);
    searching += seconds(std::chrono::steady_clock::now() - start);
    plantedFirst = plantedFirst && !hits.empty() && hits.front().shotID == f.planted;
    state.PauseTiming();
    const auto readStart = std::chrono::steady_clock::now();
    IndexStore index = f.store->index();
    benchmark::DoNotOptimize(index.searchGeneration());
    benchmark::DoNotOptimize(index.shots());
    for (const std::string& word : words) benchmark::DoNotOptimize(index.searchWord(word));
    reading += seconds(std::chrono::steady_clock::now() - readStart);
    state.ResumeTiming();
  }
  state.counters["plantedFirst"] = plantedFirst ? 1 : 0;
  state.counters["readShare"] = searching > 0 ? reading / searching : 0;
  state.counters["wordsLoadMs"] = load * 1000;
  state.counters["meaningNear"] = FootageSearch::meaning(*dog, *puppy);
  state.counters["meaningFar"] = FootageSearch::meaning(*dog, *taxes);
}
BENCHMARK(BM_SearchFootage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
