// Opening a film whose database holds 20 MB and 200 MB: closed cleanly, and
// as a crash leaves it (its log with frames beside it, no program holding
// it). The first open after a crash reads what the database holds alone and
// checks it whole before it trusts the log, so it grows with the film where
// the clean open barely does; this says by how much.

#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

struct Films {
  fs::path root;
  fs::path closed, crashed;

  explicit Films(int64_t megabytes) {
    std::string pattern = (fs::temp_directory_path() / "korvessan-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    closed = root / "Closed.korvessan";
    crashed = root / "Crashed.korvessan";
    auto store = ProjectStore::create(closed, "Bench");
    const std::string filler(60000, 'f');
    const fs::path database = closed / "project.sqlite";
    while (fs::file_size(database) < uintmax_t(megabytes) * 1024 * 1024)
      store->database().write([&](Database& db) {
        for (int i = 0; i < 20; ++i) store::writeEvent(db, "bench.filler", 0, filler);
      });
    store->database().write([&](Database& db) { store::writeEvent(db, "bench.last", 0, "last"); });
    // While it is open: what a killed program leaves.
    fs::copy(closed, crashed, fs::copy_options::recursive);
    store.reset();
  }
  ~Films() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void open(benchmark::State& state, bool afterCrash) {
  Films films(state.range(0));
  const fs::path film = films.root / "Open.korvessan";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(film);
    fs::copy(afterCrash ? films.crashed : films.closed, film, fs::copy_options::recursive);
    state.ResumeTiming();
    auto store = std::make_unique<ProjectStore>(film);
    benchmark::DoNotOptimize(store->revision());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}

void BM_OpenClosedFilm(benchmark::State& state) {
  open(state, false);
}
void BM_OpenFilmAfterCrash(benchmark::State& state) {
  open(state, true);
}

}  // namespace

BENCHMARK(BM_OpenClosedFilm)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OpenFilmAfterCrash)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2);
