// The films screen's index over 100 films: a refresh when nothing changed
// beside the 200 stat calls it can't do without, and a cold load of every
// film into its card.

#include "BenchPrograms.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>

#include <sys/stat.h>

#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

constexpr int kFilms = 100;

// The films on disk and the entries that point at them, built together so that each entry's path
// is a film that exists.
struct Library {
  fs::path folder;
  std::vector<ProjectEntry> entries;

  // The environment is set before the first store is created, so whatever reads these variables
  // from then on is sent to the scratch folder.
  Library() {
    folder = bench::scratchFolder("film-library");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    for (int i = 0; i < kFilms; ++i) {
      fs::path at = folder / ("Film " + std::to_string(i) + ".korvessan");
      // The store lives for one turn of the loop, so each film is closed again before the next is
      // made and before anything is timed.
      auto store = ProjectStore::create(at, "Film " + std::to_string(i));
      // A few takes and a kept cut, as a film under way has.
      store->update(0, "takes", "t", "Takes", [](Project& p) {
        for (int t = 0; t < 12; ++t) {
          MediaAsset a;
          a.id = "asset-" + std::to_string(t);
          a.name = a.id + ".mov";
          a.path = "/footage/" + a.name;
          a.duration = MediaTime::fromSeconds(30);
          p.assets.push_back(a);
        }
      });
      store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
      ProjectEntry e;
      // The film's folder path serves as id too. TwoHundredStats appends the database file names
      // to this path, so it must stay the folder and not a file inside it.
      e.id = e.path = at.string();
      e.name = "Film " + std::to_string(i);
      e.available = true;
      entries.push_back(e);
    }
  }
};

// Built on the first call and kept for the rest of the process, so the benchmarks share one set of
// 100 films.
Library& library() {
  static Library made;
  return made;
}

// Blocks until the index has no load outstanding. It sleeps between events instead of spinning,
// and returns at once when nothing is loading. Loads must report back through this thread's event
// loop, or the wait would not end.
void settle(FilmLibraryIndex& index) {
  while (!index.loading().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void UnchangedRefresh(benchmark::State& state) {
  FilmLibraryIndex index;
  // This first load is left out of the timing, so the loop meets films the index has already seen.
  index.refresh(library().entries);
  settle(index);
  for (auto _ : state) {
    index.refresh(library().entries);
    settle(index);
  }
  state.counters["films"] = double(index.cards().size());
}
// Wall time is used because settle may sleep, and sleeping costs no CPU time.
BENCHMARK(UnchangedRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

void TwoHundredStats(benchmark::State& state) {
  const auto& entries = library().entries;
  for (auto _ : state) {
    double newest = 0;
    // 100 entries times two names gives the 200 calls. A file that isn't there, such as the log of
    // a film with none, makes stat fail and is passed over, but its call is still timed.
    for (const ProjectEntry& e : entries)
      for (const char* name : {"/project.sqlite", "/project.sqlite-wal"}) {
        struct stat st;
        if (::stat((e.path + name).c_str(), &st) == 0) newest = std::max(newest, double(st.st_mtim.tv_sec));
      }
    benchmark::DoNotOptimize(newest);
  }
}
BENCHMARK(TwoHundredStats)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ColdLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A new index each turn has no cards to reuse. Its destruction at the end of the turn is timed
    // too.
    FilmLibraryIndex index;
    index.refresh(library().entries);
    settle(index);
    benchmark::DoNotOptimize(index.cards().size());
  }
}
BENCHMARK(ColdLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any benchmark runs, since settle needs an application to process events. Qt
  // takes its own arguments out of argv first, then the benchmark library reads what is left.
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
