// The notes sheet's rows on a film of N notes while another process writes
// notes into it: one poll that brings one new note, against working out
// every row again (what each change cost when the rows were a plain list).

#include "BenchPrograms.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/notes/NotesSheetModel.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <filesystem>
#include <map>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

struct SheetFilm {
  fs::path folder;
  std::unique_ptr<ProjectStore> store;

  explicit SheetFilm(int notes) {
    folder = bench::scratchFolder("notes-sheet-rows-" + std::to_string(notes));
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    for (int i = 0; i < notes; ++i) add("Note " + std::to_string(i));
  }
  ~SheetFilm() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void add(const std::string& text) {
    store->notes().addComment(text, "Claude", std::nullopt, store->revision(), std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt);
  }
  fs::path film() const { return folder / "Bench.korvessan"; }
};

SheetFilm& sheetFilm(int notes) {
  static std::map<int, std::unique_ptr<SheetFilm>> films;
  auto& held = films[notes];
  if (!held) held = std::make_unique<SheetFilm>(notes);
  return *held;
}

void RowsAfterANewNote(benchmark::State& state) {
  SheetFilm& f = sheetFilm(int(state.range(0)));
  FilmModel model(f.film());
  NotesSheetModel sheet;
  sheet.setFilm(&model);
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.add("Flood " + std::to_string(written++));
    state.ResumeTiming();
    model.refresh(false);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(sheet.rowModel()->count());
  }
}
BENCHMARK(RowsAfterANewNote)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// Every row worked out again, as a sheet opened on the film does.
void EveryRowWorkedOut(benchmark::State& state) {
  SheetFilm& f = sheetFilm(int(state.range(0)));
  FilmModel model(f.film());
  for (auto _ : state) {
    NotesSheetModel sheet;
    sheet.setFilm(&model);
    benchmark::DoNotOptimize(sheet.rowModel()->count());
  }
}
BENCHMARK(EveryRowWorkedOut)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
