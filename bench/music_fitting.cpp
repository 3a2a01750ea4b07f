// Fitting a 300-bar song whose bars are all unalike, so every pass and the
// start-bar search run, against building its join table alone
// in the same run: the search on top of the table should stay within ten
// times the table.

#include "core/extensions/MusicFitting.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

using namespace korvessan;

namespace {

MusicMaterial threeHundredBars() {
  MusicMaterial m;
  const size_t count = 300;
  for (size_t b = 0; b < count; ++b) {
    m.grid.bars.push_back(static_cast<int64_t>(4 * b));
    for (int k = 0; k < 4; ++k) m.grid.beats.push_back(0.4 + 2.0 * static_cast<double>(b) + 0.5 * k);
  }
  m.grid.changes = {17, 65, 129, 201, 265};
  m.seconds = 0.4 + 2.0 * count + 3;
  m.lastHit = m.seconds - 2.5;
  // Twelve features a bar, unrelated from bar to bar, so no join is clean and
  // the search goes on to every later start bar.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) - 0.5f;
  };
  for (size_t b = 0; b < count; ++b) {
    std::vector<float> v(12);
    for (float& x : v) x = next();
    m.bars.push_back(std::move(v));
    m.levels.push_back(-14 + 6 * next());
  }
  return m;
}

constexpr double wanted = 437.3;

void BM_MusicFittingPlan(benchmark::State& state) {
  const MusicMaterial song = threeHundredBars();
  for (auto _ : state) benchmark::DoNotOptimize(MusicFitting::plan(song, wanted, "Bench song"));
}
BENCHMARK(BM_MusicFittingPlan)->Unit(benchmark::kMillisecond);

void BM_MusicFittingJoinTable(benchmark::State& state) {
  const MusicMaterial song = threeHundredBars();
  for (auto _ : state) benchmark::DoNotOptimize(MusicFitting::joinTable(song));
}
BENCHMARK(BM_MusicFittingJoinTable)->Unit(benchmark::kMillisecond);

// Both in one loop, so the ratio is of the same moment's machine.
void BM_MusicFittingPlanOverTable(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const MusicMaterial song = threeHundredBars();
  double plan = 0, table = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    benchmark::DoNotOptimize(MusicFitting::joinTable(song));
    auto b = Clock::now();
    benchmark::DoNotOptimize(MusicFitting::plan(song, wanted, "Bench song"));
    auto c = Clock::now();
    table += std::chrono::duration<double>(b - a).count();
    plan += std::chrono::duration<double>(c - b).count();
  }
  state.counters["ratio"] = table > 0 ? plan / table : 0;
  // How far the search went: the plan's pieces and its lines for the editor.
  const MusicPlan fitted = MusicFitting::plan(song, wanted, "Bench song");
  state.counters["pieces"] = static_cast<double>(fitted.pieces.size());
  state.counters["warnings"] = static_cast<double>(fitted.warnings.size());
  state.SetLabel(fitted.said);
}
BENCHMARK(BM_MusicFittingPlanOverTable)->Unit(benchmark::kMillisecond);

}  // namespace
