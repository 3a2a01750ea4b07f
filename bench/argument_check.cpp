#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {
// A large batch of the kinds an editor sends: inserts with stretches and
// media times, trims, moves, balances with whole grades, music with bars.
JSONValue editCall(int operations) {
  JSONValue ops = JSONValue::array();
  for (int i = 0; i < operations; ++i) {
    std::string clip = "clip-" + std::to_string(i);
    switch (i % 5) {
      case 0:
        ops.push_back({{"op", "insert"},
                       {"assetID", "asset-" + std::to_string(i)},
                       {"sourceRange", {{"start", 1.5}, {"end", {{"value", 3600}, {"timescale", 600}}}}},
                       {"at", i * 2.0},
                       {"track", "V1"}});
        break;
      case 1:
        ops.push_back({{"op", "trim"}, {"clipID", clip}, {"edge", "tail"}, {"frames", -12}, {"snap", "pause"}});
        break;
      case 2:
        ops.push_back({{"op", "move"}, {"clipID", clip}, {"to", {{"after", "clip-0"}, {"track", "V2"}}}});
        break;
      case 3:
        ops.push_back(
            {{"op", "balance"},
             {"clipID", clip},
             {"grade", {{"exposure", 0.3}, {"contrast", 1.1}, {"saturation", 1}, {"temperature", 200}, {"tint", 0}}}});
        break;
      default:
        ops.push_back({{"op", "placeMusic"},
                       {"madeID", "made-1"},
                       {"at", {{"bar", 9}, {"beat", 3}}},
                       {"fit", "cut"},
                       {"parts", {"Drums", "Bass"}}});
    }
  }
  return {{"baseEditRevision", 41}, {"idempotencyKey", "k-1"}, {"summary", "Tighten act two"},
          {"notes", {1, 4}},        {"operations", ops},       {"projectPath", "/films/a.korvessan"}};
}
}  // namespace

// Checking the arguments of one korvessan_edit call, passing.
static void BM_CheckEditCall(benchmark::State& state) {
  JSONValue call = editCall(static_cast<int>(state.range(0)));
  ToolCatalog::validate(call, "korvessan_edit");  // builds the catalog outside the timing
  for (auto _ : state) ToolCatalog::validate(call, "korvessan_edit");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckEditCall)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same call with every tenth operation wrong, so each refusal line is written.
static void BM_RefuseEditCall(benchmark::State& state) {
  JSONValue call = editCall(static_cast<int>(state.range(0)));
  for (size_t i = 0; i < call["operations"].size(); i += 10) call["operations"][i]["frames"] = 2.5;
  for (auto _ : state) {
    try {
      ToolCatalog::validate(call, "korvessan_edit");
    } catch (const KorvessanError& e) {
      benchmark::DoNotOptimize(e.message().size());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefuseEditCall)->Arg(1000)->Unit(benchmark::kMicrosecond);
