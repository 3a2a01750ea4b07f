// The score card of a kept cut beside the delivery check it calls with the
// same three checks on the same cut: what the card's own measures add.

#include "BenchPrograms.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/runtime/ToolRuntime.hpp"
#include "tools/score/ScoreCard.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// Both benchmarks share one project, built at the first call to film() and torn down at normal
// exit. The constructor renders a take, lays three clips of it on the timeline, keeps a cut and
// runs the delivery check once. After that the benchmarks only go through the runtime, one scoring
// the cut and the other repeating that check.
struct Film {
  fs::path folder;
  std::shared_ptr<ProjectStore> store;
  std::shared_ptr<ToolRuntime> runtime;
  ReviewCut cut;

  Film() {
    // The library and cache paths move into the scratch folder before the store and runtime are
    // made, so they go away with it.
    folder = bench::scratchFolder("score-card");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CACHE_DIR", (folder / "caches").c_str(), 1);
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    const fs::path take = bench::testMovie(folder / "take.mp4", 20);
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    store->update(store->revision(), "bench", "{}", "Cut", [&](Project& p) {
      MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
      p.assets.push_back(asset);
      double at = 0;
      // The clips start at 0, 2 and 6 seconds and end at 12, each showing the take at its own
      // timeline time. Ids come from the lengths, so a repeated length would repeat an id.
      for (double length : {2.0, 4.0, 6.0}) {
        p.sequences.front().clips.push_back(Clip("clip-" + std::to_string(int(length)), asset.id, "take",
                                                 ClipKind::video, 0, MediaTime::fromSeconds(at),
                                                 MediaRange::fromSeconds(at, at + length), 1));
        at += length;
      }
    });
    // Made after the edit, so its revision holds the three clips.
    cut = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    runtime = ToolRuntime::make(store);
    // The check's picture analysis is kept after its first run: both
    // benchmarks start from it warm.
    runtime->invoke("korvessan_check",
                    JSONValue{{"revision", cut.editRevision}, {"checks", {"sound", "framing", "cuts"}}});
  }
  // Members are destroyed only after this body, so both references are dropped by hand before the
  // folder goes. The error code keeps a failed removal from throwing.
  ~Film() {
    runtime.reset();
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Film& film() {
  static Film f;
  return f;
}

void ScoreCardOfACut(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ScoreCard::score(*film().runtime, std::nullopt, std::nullopt));
}
BENCHMARK(ScoreCardOfACut)->Unit(benchmark::kMillisecond)->UseRealTime();

void DeliveryCheckOfTheSameCut(benchmark::State& state) {
  // Built before the loop, with the warm-up call's arguments.
  const JSONValue arguments{{"revision", film().cut.editRevision}, {"checks", {"sound", "framing", "cuts"}}};
  for (auto _ : state) benchmark::DoNotOptimize(film().runtime->invoke("korvessan_check", arguments));
}
BENCHMARK(DeliveryCheckOfTheSameCut)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
