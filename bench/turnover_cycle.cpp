// The cutting panel's derived values (blockers, the active conflict, the
// rows, the status line) and its bookkeeping for a turnover of 2,000 notes
// with 300 open questions, beside one pass copying those notes and
// questions; and the read-back's length estimate over 10,000 lines beside
// from_chars over the same deltas.

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/CuttingRules.hpp"
#include "app/rooms/notes/ReadBack.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

using namespace korvessan;

namespace {

constexpr int kNotes = 2000;
constexpr int kQuestions = 300;
constexpr int kLines = 10000;

// Both panel benchmarks share this one model, made on first use and never deleted, so no
// destructor runs for it at exit.
FilmModel& cutting() {
  static FilmModel* model = [] {
    auto* m = new FilmModel;
    std::vector<ReviewComment> notes;
    Turnover t;
    t.id = "turnover-1";
    t.kind = "notes";
    t.state = TurnoverState::cutting;
    for (int i = 0; i < kNotes; ++i) {
      ReviewComment n;
      n.id = "note-" + std::to_string(i);
      n.number = i + 1;
      n.text = "Note words " + std::to_string(i);
      n.noteState = NoteState::turnedOver;
      notes.push_back(n);
      t.noteIDs.push_back(n.id);
      // The test for 5 comes first, so note 35 is done, not working. Of the 2,000 notes 400 are
      // done, 228 working and 1,372 queued.
      const NoteProgress p = i % 5 == 0   ? NoteProgress::done
                             : i % 7 == 0 ? NoteProgress::working
                                          : NoteProgress::queued;
      t.progress[n.id] = p;
      ReadBackLine line;
      line.noteID = n.id;
      line.plan = "Plan " + std::to_string(i);
      line.delta = "-1.5 s";
      // Gives 21 conflicts, at notes 0, 97 and so on to 1940. Each names the following note, which
      // exists even for the last one (1941).
      if (i % 97 == 0) line.conflict = Conflict{"note-" + std::to_string(i + 1), n.id, std::nullopt, std::nullopt};
      t.readBack.push_back(line);
    }
    std::vector<EditorQuestion> questions;
    for (int i = 0; i < kQuestions; ++i) {
      EditorQuestion q;
      q.id = "question-" + std::to_string(i);
      q.kind = "question";
      // Every third note gets a question, up to note-897, so each id names a note in the model.
      q.noteIDs = {"note-" + std::to_string(i * 3)};
      q.text = "Which one?";
      // Times run from 0 to 16 and start over, so the questions are not in time order and many
      // share a time: 0 and 17 are both created at 0.
      q.createdAt = double(i % 17);
      questions.push_back(q);
    }
    m->state().setNotes(std::move(notes));
    m->state().setQuestions(std::move(questions));
    // The turnover is copied in, not moved, because its id is read again below.
    m->state().setTurnovers({t});
    m->writing().notesUI().setClock(1000);
    m->writing().notesUI().setCuttingStarted({{t.id, 10}});
    return m;
  }();
  return *model;
}

// Drops the five characters of "note-", so "note-12" gives "12". An id shorter than five
// characters would make substr throw.
const auto numberText = [](const std::string& id) { return id.substr(5); };

void BM_PanelDerivedAndTrack(benchmark::State& state) {
  FilmModel& film = cutting();
  // Copied once, outside the timed loop. The inputs below keep a pointer to this copy, so it has
  // to outlive them.
  const Turnover turnover = film.turnovers().front();
  for (auto _ : state) {
    const auto blockers = cuttingBlockers(film.queries().openQuestions());
    const auto conflict = activeConflict(turnover, !blockers.empty(), film.writing().notesUI().dismissedConflicts());
    const auto rows = cuttingRows(turnover, film.notes(), film.writing().notesUI().doneOrder());
    SublineInputs in;
    in.turnover = &turnover;
    in.blockers = blockers;
    in.conflict = bool(conflict);
    in.started = 10;
    // The same start and clock as set in the model: 10 and 1000, so 990 s have gone by.
    in.remaining = remainingSeconds(turnover, 10, 1000);
    in.number = numberText;
    const std::string subline = cuttingSubline(in);
    // Runs in every pass on the shared model, so each pass starts from whatever state the one
    // before left.
    trackCutting(film, turnover);
    benchmark::DoNotOptimize(rows.data());
    benchmark::DoNotOptimize(subline.data());
  }
}
BENCHMARK(BM_PanelDerivedAndTrack)->Unit(benchmark::kMicrosecond);

// What every pass of the panel pays at least: the notes and questions copied once.
void BM_CopyNotesAndQuestions(benchmark::State& state) {
  FilmModel& film = cutting();
  for (auto _ : state) {
    // Named vectors of their own, so a copy is made even where the accessor hands back a
    // reference.
    std::vector<ReviewComment> notes = film.notes();
    std::vector<EditorQuestion> questions = film.questions();
    benchmark::DoNotOptimize(notes.data());
    benchmark::DoNotOptimize(questions.data());
  }
}
BENCHMARK(BM_CopyNotesAndQuestions)->Unit(benchmark::kMicrosecond);

std::vector<ReadBackLine> lines() {
  std::vector<ReadBackLine> out;
  for (int i = 0; i < kLines; ++i) {
    ReadBackLine line;
    line.noteID = "note-" + std::to_string(i);
    line.delta = (i % 2 ? "\u2212" : "+") + std::to_string(i % 9) + "." + std::to_string(i % 10) + " s";
    out.push_back(line);
  }
  return out;
}

void BM_EstimatedLength(benchmark::State& state) {
  const auto all = lines();
  // Starts from 60, as the plain reading below does, so both add up the same sum.
  for (auto _ : state) benchmark::DoNotOptimize(estimatedLength(60, all));
}
BENCHMARK(BM_EstimatedLength)->Unit(benchmark::kMicrosecond);

// The bare number reading of the same deltas, with no unit rules.
void BM_FromCharsOverTheDeltas(benchmark::State& state) {
  const auto all = lines();
  for (auto _ : state) {
    double total = 60;
    for (const auto& line : all) {
      const std::string& d = *line.delta;
      // The minus sign takes three bytes in UTF-8. The plus has to be skipped too, since
      // from_chars accepts no leading "+".
      const size_t at = d[0] == '+' ? 1 : 3;  // past "+" or the minus sign
      double v = 0;
      // The last two bytes, " s", are left out. "−4.3 s" is eight bytes long, so bytes 3 to 5 are
      // read as 4.3 and then subtracted. Where nothing can be read, v stays 0 and the total is
      // unchanged.
      std::from_chars(d.data() + at, d.data() + d.size() - 2, v);
      total += at == 3 ? -v : v;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_FromCharsOverTheDeltas)->Unit(benchmark::kMicrosecond);

}  // namespace
