// The editor popover's idle page for a film of 2,000 kept cuts, 2,000 read
// back turnovers and 2,000 questions: every value the page reads (chip,
// sentence, actions, checklist, freedom, speed, recent rows, footer), beside
// one stable sort, newest first, of those 6,000 rows.

#include "app/models/FilmModel.hpp"
#include "app/rooms/system/EditorPopoverModel.hpp"
#include "app/rooms/system/EditorRecentActivity.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace korvessan;

namespace {

constexpr int kEach = 2000;

// Times spread so that no kind comes in order.
double scattered(int i, int salt) {
  return 1.7e9 + double((i * 7919 + salt * 104729) % 1000003);
}

FilmModel& film() {
  static FilmModel* model = [] {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    auto* m = new FilmModel;
    std::vector<ReviewCut> cuts;
    std::vector<Turnover> turnovers;
    std::vector<EditorQuestion> questions;
    for (int i = 0; i < kEach; ++i) {
      const std::string n = std::to_string(i);
      cuts.emplace_back("cut-" + n, "Cut " + std::to_string(i + 1), i + 1, "sequence-main", scattered(i, 1));
      Turnover t;
      t.id = "turnover-" + n;
      t.number = i + 1;
      t.kind = "notes";
      t.state = TurnoverState::delivered;
      t.readBack = {ReadBackLine{"note-" + n, "Tighter", {}, false, {}, {}}};
      t.readBackApproved = i % 2 == 0;
      t.updatedAt = scattered(i, 2);
      turnovers.push_back(std::move(t));
      EditorQuestion q;
      q.id = "question-" + n;
      q.kind = i % 3 == 0 ? "cant" : "question";
      q.noteIDs = {"note-" + n};
      q.text = "Which take for note " + n + "?";
      q.createdAt = scattered(i, 3);
      q.answer = QuestionAnswer{};
      questions.push_back(std::move(q));
    }
    m->state().setCuts(std::move(cuts));
    m->state().setTurnovers(std::move(turnovers));
    m->state().setQuestions(std::move(questions));
    return m;
  }();
  return *model;
}

void BM_IdlePageValues(benchmark::State& state) {
  EditorPopoverModel page;
  page.setFilm(&film());
  for (auto _ : state) {
    benchmark::DoNotOptimize(page.chipText());
    benchmark::DoNotOptimize(page.chipStyle());
    benchmark::DoNotOptimize(page.sentence());
    benchmark::DoNotOptimize(page.ownSessionNote());
    benchmark::DoNotOptimize(page.hint());
    benchmark::DoNotOptimize(page.actions());
    benchmark::DoNotOptimize(page.checklist());
    benchmark::DoNotOptimize(page.latitudes());
    benchmark::DoNotOptimize(page.latitudeLocked());
    benchmark::DoNotOptimize(page.latitudeNote());
    benchmark::DoNotOptimize(page.quality());
    benchmark::DoNotOptimize(page.qualityLocked());
    benchmark::DoNotOptimize(page.recent());
    benchmark::DoNotOptimize(page.paused());
  }
}
BENCHMARK(BM_IdlePageValues)->Unit(benchmark::kMicrosecond);

// The yardstick: the same 6,000 rows, in the order they are gathered,
// copied and stably sorted newest first once.
void BM_StableSortOfTheRows(benchmark::State& state) {
  auto rows = EditorRecentActivity::gathered(film());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  for (auto _ : state) {
    auto sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.at > b.at; });
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_StableSortOfTheRows)->Unit(benchmark::kMicrosecond);

}  // namespace
