// The script page's find for one keystroke over the room probe's 279-row
// script (every row's picture, sound and story texts lowered and searched),
// beside one pass lowering the same texts, the least a case-blind find pays.

#include "app/rooms/script/ScriptPage.hpp"
#include "app/snapshots/Probes.hpp"
#include "core/text/Unicode.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {

struct ProbeScript {
  AVScript script = Probes::probeScript();
  ScriptPage::Derived derived = ScriptPage::Derived::make(script);
};

const ProbeScript& film() {
  static const ProbeScript made;
  return made;
}

void BM_ScriptFindHits(benchmark::State& state) {
  const ProbeScript& f = film();
  for (auto _ : state) {
    auto hits = ScriptPage::hits(f.script, f.derived, ScriptFilter::all, "lamp");
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_ScriptFindHits)->Unit(benchmark::kMicrosecond);

void BM_LowerTheSameTexts(benchmark::State& state) {
  const ProbeScript& f = film();
  for (auto _ : state) {
    size_t length = 0;
    for (const AVRow& row : f.script.rows) {
      length += text::lowercased(row.picture.text).size();
      length += text::lowercased(row.sound.text).size();
      length += text::lowercased(row.story.value_or("")).size();
    }
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_LowerTheSameTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
