// The room probe's film (279 rows, 13 setups of 277 shots): the values the
// breakdown room reads of it (each shot's coverage against the dailies and
// each setup's shots in order) and every value one reload of its page builds
// (row numbers, where rows play, the nav and the first selection), beside one
// decode of the breakdown's JSON, the least any reader of it pays.

#include "app/rooms/breakdown/BreakdownPage.hpp"
#include "app/snapshots/Probes.hpp"
#include "core/json/Coding.hpp"
#include "core/store/PrepStore.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {

struct ProbeFilm {
  AVScript script = Probes::probeScript();
  Breakdown breakdown = Probes::probeBreakdown(script);
  Dailies dailies;
  std::string json = encodeText(breakdown);
};

const ProbeFilm& film() {
  static const ProbeFilm made;
  return made;
}

void BM_DecodeBreakdown(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(decodeText<Breakdown>(film().json));
}
BENCHMARK(BM_DecodeBreakdown)->Unit(benchmark::kMicrosecond);

void BM_BreakdownValues(benchmark::State& state) {
  const ProbeFilm& f = film();
  for (auto _ : state) {
    auto coverage = PrepStore::coverage(f.breakdown, f.dailies);
    size_t shots = 0;
    for (const BreakdownSetup& setup : f.breakdown.setups) shots += f.breakdown.shotsIn(setup.id).size();
    benchmark::DoNotOptimize(coverage);
    benchmark::DoNotOptimize(shots);
  }
}
BENCHMARK(BM_BreakdownValues)->Unit(benchmark::kMicrosecond);

void BM_BreakdownPageValues(benchmark::State& state) {
  const ProbeFilm& f = film();
  for (auto _ : state) {
    const auto values = BreakdownPage::Values::make(f.breakdown, f.script, f.dailies);
    const auto selected = BreakdownPage::initialSelection(f.breakdown, std::nullopt);
    const auto nav = BreakdownPage::nav(f.breakdown, values, false, selected);
    benchmark::DoNotOptimize(values.shotsIn.size());
    benchmark::DoNotOptimize(nav.toShoot.data());
  }
}
BENCHMARK(BM_BreakdownPageValues)->Unit(benchmark::kMicrosecond);

}  // namespace
