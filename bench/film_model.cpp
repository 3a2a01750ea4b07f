// The film window's model on a film of 2,000 notes and 200 kept cuts: an
// idle poll beside the one query it must make, a full refresh beside the
// store reads it is made of, and one recomputation of every derived view.

#include "BenchPrograms.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// One film shared by every benchmark below. They open it again by path and only read it, so the
// order they run in doesn't change what they measure.
struct Film {
  fs::path folder;
  std::unique_ptr<ProjectStore> store;

  Film() {
    folder = bench::scratchFolder("film-model");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    for (int i = 0; i < 2000; ++i)
      store->notes().addComment("Note " + std::to_string(i), "Director", std::nullopt, 0, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, NoteFields{});
    // Named "Cut 1" to "Cut 200". At least one must exist, because StoreReadsAlone takes the front
    // of the cut list.
    for (int i = 0; i < 200; ++i) store->cuts().createCut("Cut " + std::to_string(i + 1), std::nullopt, std::nullopt);
  }
  // The store goes first so that its database is closed before its folder is deleted. The
  // error_code form keeps a failed delete from throwing, which in a destructor would end the
  // process.
  ~Film() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Made on first use, which falls in a benchmark's setup before its loop. It is destroyed at
// process exit, after main has returned and the application object is gone, so the destructor
// can't count on Qt's event loop.
Film& film() {
  static Film f;
  return f;
}

// Nothing writes to the film during the loop, so every poll finds it as the last one left it. Read
// the result against BareEventCursor: the difference is what the model adds to the query.
void IdlePoll(benchmark::State& state) {
  FilmModel model(fs::path(film().folder / "Bench.korvessan"));
  for (auto _ : state) model.refresh(false);
}
BENCHMARK(IdlePoll)->Unit(benchmark::kMicrosecond);

void BareEventCursor(benchmark::State& state) {
  // A second store on the same film, beside the one film() keeps open. Opening it is left out of
  // the timing.
  ProjectStore store(film().folder / "Bench.korvessan");
  for (auto _ : state) benchmark::DoNotOptimize(store.eventCursor());
}
BENCHMARK(BareEventCursor)->Unit(benchmark::kMicrosecond);

// Passing true asks for the whole refresh though nothing has changed. Its time less that of
// StoreReadsAlone is roughly the model's own work.
void FullRefresh(benchmark::State& state) {
  FilmModel model(fs::path(film().folder / "Bench.korvessan"));
  for (auto _ : state) model.refresh(true);
}
BENCHMARK(FullRefresh)->Unit(benchmark::kMillisecond);

// What a full refresh reads, and nothing else.
void StoreReadsAlone(benchmark::State& state) {
  // The list below has to follow what FilmModel's refresh reads. A read added there but not here
  // would show up as model overhead.
  ProjectStore store(film().folder / "Bench.korvessan");
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.eventCursor());
    benchmark::DoNotOptimize(store.events(0));
    benchmark::DoNotOptimize(store.read());
    benchmark::DoNotOptimize(store.brief().brief());
    benchmark::DoNotOptimize(store.dailies().dailies());
    benchmark::DoNotOptimize(store.directing().directingState());
    benchmark::DoNotOptimize(store.notes().notes());
    benchmark::DoNotOptimize(store.cuts().cuts());
    benchmark::DoNotOptimize(store.turnovers().turnovers());
    benchmark::DoNotOptimize(store.turnovers().questions());
    benchmark::DoNotOptimize(store.prep().script());
    benchmark::DoNotOptimize(store.prep().breakdown());
    benchmark::DoNotOptimize(store.directing().editorStatus());
    benchmark::DoNotOptimize(store.cuts().transcripts());
    benchmark::DoNotOptimize(store.jobs().jobs());
    // The argument reads the cut list a second time in the same turn, so the total holds two such
    // reads. front() needs that list not to be empty.
    benchmark::DoNotOptimize(store.directing().playedRevision(store.cuts().cuts().front()));
  }
}
BENCHMARK(StoreReadsAlone)->Unit(benchmark::kMillisecond);

// The loop never refreshes, so each turn asks for the views of the same film state. The reported
// time is the sum over all the calls, so a change in it doesn't say which view moved.
void EveryDerivedView(benchmark::State& state) {
  FilmModel model(fs::path(film().folder / "Bench.korvessan"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(model.queries().sheetNotes());
    benchmark::DoNotOptimize(model.queries().readyNotes());
    benchmark::DoNotOptimize(model.queries().draftNotes());
    benchmark::DoNotOptimize(model.queries().inbox());
    benchmark::DoNotOptimize(model.queries().noteMarks());
    benchmark::DoNotOptimize(model.queries().unreviewedAnswers());
    benchmark::DoNotOptimize(model.queries().openQuestions());
    benchmark::DoNotOptimize(model.queries().prepQuestions());
    benchmark::DoNotOptimize(model.queries().openTurnover());
    // The watched cut is looked up again inside the call, so that lookup is timed as well.
    benchmark::DoNotOptimize(model.changes().changeReel(model.queries().watchedCut()));
    benchmark::DoNotOptimize(model.queries().stripScenes());
    benchmark::DoNotOptimize(model.queries().pill());
    benchmark::DoNotOptimize(model.rooms().badge(Room::cut));
    benchmark::DoNotOptimize(model.rooms().onboardingStep());
    benchmark::DoNotOptimize(model.rooms().defaultRoom());
  }
}
BENCHMARK(EveryDerivedView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Created before the benchmarks so that the models they build find a running application, and
  // kept until they have all finished.
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
