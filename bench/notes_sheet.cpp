// The notes sheet's queries on a film of 1,000 notes (a mix of drafts,
// written, turned-over and dropped notes, with moments and stretches), each
// beside one plain pass over the same notes that copies those it keeps.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

using namespace korvessan;

namespace {

// Builds the film that the benchmarks below share through model(): 1,000 notes whose number, state
// and place follow from the index, so each run has the same mix. The three sheet queries are then
// read against OnePassOverNotes, which filters and copies those very notes.
std::unique_ptr<FilmModel> film() {
  auto model = SampleFilm::make(Room::cut);
  std::vector<ReviewComment> notes;
  const NoteState states[] = {NoteState::written, NoteState::draft, NoteState::written, NoteState::turnedOver,
                              NoteState::dropped};
  for (int i = 0; i < 1000; ++i) {
    SampleFilm::NoteSpec spec;
    // Every seventh note, from the first, has no number; the others count down, so note 1 gets
    // 999.
    spec.number = i % 7 == 0 ? std::nullopt : std::optional<int64_t>(1000 - i);
    spec.text = "Note " + std::to_string(i);
    spec.kind = NoteKind::pace;
    // Written stands twice among the five states, which makes 400 written notes and 200 of each
    // other state.
    spec.state = states[i % 5];
    if (i % 3 == 0)
      spec.range = std::pair<double, double>(i * 0.1, i * 0.1 + 2);
    else
      spec.time = i * 0.1;
    notes.push_back(SampleFilm::note(spec));
  }
  model->state().setNotes(std::move(notes));
  return model;
}

FilmModel& model() {
  static auto f = film();
  return *f;
}

// The copies are part of the cost: a kept note is copied whole into a vector that grows from empty
// each iteration.
void OnePassOverNotes(benchmark::State& state) {
  const auto& notes = model().notes();
  for (auto _ : state) {
    std::vector<ReviewComment> kept;
    for (const auto& n : notes)
      if (n.lifecycle() != NoteState::dropped && !n.isOutside()) kept.push_back(n);
    benchmark::DoNotOptimize(kept.data());
  }
}
BENCHMARK(OnePassOverNotes)->Unit(benchmark::kMicrosecond);

void SheetNotes(benchmark::State& state) {
  for (auto _ : state) {
    auto notes = model().queries().sheetNotes();
    benchmark::DoNotOptimize(notes.data());
  }
}
BENCHMARK(SheetNotes)->Unit(benchmark::kMicrosecond);

void SheetStatus(benchmark::State& state) {
  for (auto _ : state) {
    auto status = model().writing().sheetStatus();
    benchmark::DoNotOptimize(status.data());
  }
}
BENCHMARK(SheetStatus)->Unit(benchmark::kMicrosecond);

void NoteMarks(benchmark::State& state) {
  for (auto _ : state) {
    auto marks = model().queries().noteMarks();
    benchmark::DoNotOptimize(marks.data());
  }
}
BENCHMARK(NoteMarks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Made before the benchmarks run, so the film is built while an application object exists.
  QCoreApplication application(argc, argv);
  // Takes the benchmark library's own flags out of argc and argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
