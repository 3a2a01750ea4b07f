// The footage index model's refresh on a film of 2,000 takes whose index
// records have not changed, beside the bare read of those records.

#include "BenchPrograms.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "editor/runner/VirtualEventLoop.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// A film whose 2,000 takes each have a finished index record, so a refresh has records to compare
// but none to make.
struct Film {
  fs::path folder;
  std::unique_ptr<ProjectStore> store;

  Film() {
    folder = bench::scratchFolder("footage-index");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    std::vector<MediaAsset> takes;
    for (int i = 0; i < 2000; ++i) {
      MediaAsset a;
      a.id = "take-" + std::to_string(i);
      a.name = a.id + ".mov";
      // Only the path is set and no movie is written there, so fingerprints are taken of files
      // that don't exist, both here and in the benchmarks.
      a.path = (folder / a.name).string();
      a.duration = MediaTime::fromSeconds(30);
      a.video = {VideoStream(1, 1920, 1080, 24)};
      takes.push_back(a);
    }
    // All takes go in as one change, made against the revision just read. The list is copied,
    // since the loop below still needs it.
    store->update(store->revision(), "takes", "r", "Takes", [&](Project& p) { p.assets = takes; });
    for (const auto& a : takes) {
      // The fingerprint comes from the same function the benchmark below calls, on the same take
      // data, so the record matches its take.
      TakeIndex record(a.id, IndexState::done, TakeIndex::fingerprintOf(a), 1);
      record.screenTextVersion = 1;
      store->index().saveTakeIndex(record);
    }
  }
  ~Film() {
    // Closes the database before the folder under it is removed.
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Film& film() {
  static Film f;
  return f;
}

void IndexRefreshUnchanged(benchmark::State& state) {
  // Declared before the index that is given it, so it is destroyed after that index.
  VirtualEventLoop loop;
  FilmModel model(fs::path(film().folder / "Bench.korvessan"));
  FootageIndexModel index(loop);
  // The first refresh meets the records for the first time and is not timed. The loop then times
  // only repeats.
  index.refresh(model);
  for (auto _ : state) index.refresh(model);
}
BENCHMARK(IndexRefreshUnchanged)->Unit(benchmark::kMillisecond);

// What the refresh is made of beyond the read: the film's footage and each take's file.
void FootageAndFingerprints(benchmark::State& state) {
  FilmModel model(fs::path(film().folder / "Bench.korvessan"));
  for (auto _ : state) {
    const auto takes = model.queries().footage();
    size_t n = 0;
    // Adding up the lengths gives every fingerprint a use, so the compiler can't drop the work.
    for (const auto& a : takes) n += TakeIndex::fingerprintOf(a).size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(FootageAndFingerprints)->Unit(benchmark::kMillisecond);

// The floor for IndexRefreshUnchanged: the same 2,000 records read with no model around them. The
// store is opened before the loop, so opening isn't counted.
void BareIndexRead(benchmark::State& state) {
  auto store = std::make_unique<ProjectStore>(film().folder / "Bench.korvessan");
  for (auto _ : state) benchmark::DoNotOptimize(store->index().indexTakes());
}
BENCHMARK(BareIndexRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Comes before the benchmarks because they build the app's models, and outlives them all.
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
