// korvessan_watch of 24 frames against 24 korvessan_frame calls on the same
// cut, one after the other in the same run: an 8-second cut of two 1080p
// takes. ratio is the watch's time over the 24 frames' (aim: at most 0.5),
// since the watch renders each frame no larger than its cell.

#include "BenchPrograms.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

struct Cut {
  std::shared_ptr<ProjectStore> store;
  std::shared_ptr<ToolRuntime> runtime;
};

// Made once, on first use. The worker program and the two environment paths are set before the
// store and runtime exist, so anything that reads them during the setup finds the scratch folder's
// paths.
Cut& cut() {
  static Cut made = [] {
    RenderWorker::setDefaultProgram(fs::path(KORVESSAN_BINARY));
    fs::path folder = scratchFolder("watch");
    ::setenv("KORVESSAN_CACHE_DIR", (folder / "caches").c_str(), 1);
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    MediaAsset a = MediaInspector::inspect(testMovie(folder / "a.mov", 4, "testsrc2"), std::nullopt);
    MediaAsset b = MediaInspector::inspect(testMovie(folder / "b.mov", 4, "testsrc"), std::nullopt);
    // The clips below refer to their takes by these ids, so they have to be set before the assets
    // are copied into the project.
    a.id = "asset-a";
    b.id = "asset-b";
    Cut c;
    c.store = ProjectStore::create(folder / "Watch.korvessan", "Watch");
    c.store->update(c.store->revision(), "takes", "takes", "Imported takes", [&](Project& project) {
      project.assets = {a, b};
      // The clips lie end to end: clip-a fills 0 to 4 s and clip-b 4 to 8 s, each using its whole
      // take. The new project must already hold a sequence for front() to be valid.
      project.sequences.front().clips = {Clip("clip-a", "asset-a", "a", ClipKind::video, 0, MediaTime::fromSeconds(0),
                                              MediaRange::fromSeconds(0, 4), 1),
                                         Clip("clip-b", "asset-b", "b", ClipKind::video, 0, MediaTime::fromSeconds(4),
                                              MediaRange::fromSeconds(0, 4), 1)};
    });
    c.runtime = ToolRuntime::make(c.store);
    return c;
  }();
  return made;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_WatchAgainstFrames(benchmark::State& state) {
  ToolRuntime& runtime = *cut().runtime;
  // Warm both paths: the compile, the workers, the decoders.
  runtime.invoke("korvessan_watch", {{"start", 0}, {"end", 8}, {"frames", 24}});
  runtime.invoke("korvessan_frame", {{"time", 1}});
  // Sums over all the passes; the warm-up calls above are not in them.
  double watched = 0, framed = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runtime.invoke("korvessan_watch", {{"start", 0}, {"end", 8}, {"frames", 24}}));
    // One reading of the clock ends the watch's time and starts the frames', so no time falls
    // between the two.
    auto middle = std::chrono::steady_clock::now();
    // Each time is the middle of one of 24 equal spans of a third of a second: 0.167 s for the
    // first, 3.833 s for i = 11, 4.167 s for i = 12 and 7.833 s for the last. Twelve frames fall
    // in each clip and none on the cut at 4 s.
    for (int i = 0; i < 24; ++i)
      benchmark::DoNotOptimize(runtime.invoke("korvessan_frame", {{"time", 8.0 * (i + 0.5) / 24}}));
    auto end = std::chrono::steady_clock::now();
    watched += seconds(middle - start);
    framed += seconds(end - middle);
  }
  state.counters["watchSeconds"] = watched / static_cast<double>(state.iterations());
  state.counters["framesSeconds"] = framed / static_cast<double>(state.iterations());
  // The ratio of the two sums equals the ratio of the two averages, so it needs no division by the
  // passes. The test avoids dividing by zero.
  state.counters["ratio"] = framed > 0 ? watched / framed : 0;
}
// The time reported for the benchmark covers the watch and the 24 frames together; the counters
// tell them apart.
BENCHMARK(BM_WatchAgainstFrames)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace
