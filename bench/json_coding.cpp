#include "core/json/Coding.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

// Writing and reading back a large free-form document with the program's settings.
static void BM_DumpAndParse(benchmark::State& state) {
  JSONValue doc = JSONValue::array();
  for (int i = 0; i < state.range(0); ++i)
    doc.push_back({{"id", "clip-" + std::to_string(i)}, {"start", i * 0.5}, {"path", "/a/b/c.mov"}});
  for (auto _ : state) {
    std::string text = json::dump(doc);
    benchmark::DoNotOptimize(json::parse(text));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DumpAndParse)->Arg(5000);
