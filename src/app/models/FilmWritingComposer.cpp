// The film's writing of notes: opening a note in the composer, saving it,
// selecting a note, its kind, and dropping it from the sheet.

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <utility>

namespace korvessan {

namespace {

bool writable(const ReviewComment& note) {
  const NoteState state = note.lifecycle();
  return state == NoteState::draft || state == NoteState::written || state == NoteState::reopened;
}

}  // namespace

NotesUI& FilmWriting::notesUI() const {
  if (!notesUI_) notesUI_ = new NotesUI(&film_);
  return *notesUI_;
}

// --- Writing ------------------------------------------------------------------------------

std::optional<double> FilmWriting::noteTime(const ReviewComment& note) const {
  if (note.range) return note.range->start.seconds();
  if (note.time) return note.time->seconds();
  return std::nullopt;
}

void FilmWriting::select(const ReviewComment& note) {
  const auto& editing = notesUI().editingNoteID();
  if (editing && *editing != note.id) saveWriting(false);
  film_.writing().setSelectedNoteID(note.id);
  film_.changes().setSelectedAnswerNoteID(std::nullopt);
  cancelDrawing();
  if (auto at = noteTime(note)) {
    if (film_.playback().player()) film_.playback().player()->pause();
    film_.playback().setPlaying(false);
    film_.playback().seek(*at);
  }
}

void FilmWriting::beginWriting(const ReviewComment& note) {
  if (!writable(note)) return;
  // Looking back at an older kept cut only selects: its notes are history.
  if (film_.queries().looksBack()) {
    if (film_.writing().selectedNoteID() != note.id) select(note);
    return;
  }
  film_.writing().setNotesTab(NotesTab::sheet);
  if (notesUI().editingNoteID() == note.id) {
    setComposerFocus(composerFocus() + 1);
    return;
  }
  saveWriting(false);
  // Words the store refused stay in the composer with its reason: the next
  // note isn't opened over them.
  if (notesUI().editingNoteID()) return;
  if (film_.writing().selectedNoteID() != note.id) select(note);
  notesUI().setEditingNoteID(note.id);
  setDraftText(note.text);
  setDraftKind(note.kind);
  setComposerFocus(composerFocus() + 1);
}

void FilmWriting::stopWriting() {
  notesUI().setEditingNoteID(std::nullopt);
  setDraftText({});
  setDraftKind(std::nullopt);
}

void FilmWriting::saveWriting(bool advance) {
  std::optional<ReviewComment> open = film_.queries().note(notesUI().editingNoteID());
  // The film as last read may not hold a note made since it was read, nor
  // one taken out meanwhile: the store tells which, so words typed into a
  // note are never dropped without a word to the director.
  if (!open && notesUI().editingNoteID() && film_.runtime() && !text::trimmed(draftText()).empty()) {
    try {
      open = film_.runtime()->store().notes().comment(*notesUI().editingNoteID());
    } catch (const KorvessanError& e) {
      // Only a note the store no longer has is gone; a film another program
      // holds past the store's wait leaves the words in the composer to keep
      // again, with the store's reason.
      if (e.code() != "feedback_not_found") {
        film_.state().setError(e.message());
        setComposerFocus(composerFocus() + 1);
        return;
      }
      stopWriting();
      film_.refresh(true);
      film_.state().setError(
          std::string("The note you were writing is no longer in the film, so its words weren’t kept."));
      return;
    }
  }
  if (!open) {
    stopWriting();
    return;
  }
  const std::string typed = draftText();
  const std::string words = text::trimmed(typed);
  const std::optional<NoteKind> kind = draftKind();
  const NoteState before = open->lifecycle();
  stopWriting();
  if (!words.empty() && (words != open->text || kind != open->kind) && film_.runtime()) {
    bool stored = true;
    try {
      // The note as stored is listed at once: a reload that another program
      // holds up, or that fails, must not leave kept words off the sheet.
      film_.state().mergeNotes({film_.runtime()->store().turnovers().editNote(
          open->id, words, std::optional<std::optional<NoteKind>>(kind), std::nullopt, std::nullopt)});
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
      stored = false;
    }
    film_.refresh(true);
    if (!stored) {
      // The store refused the words (the note was turned over meanwhile, or
      // they are too long): the composer opens again with them, so nothing
      // typed is lost while the error line says why.
      notesUI().setEditingNoteID(open->id);
      setDraftText(typed);
      setDraftKind(kind);
      setComposerFocus(composerFocus() + 1);
      return;
    }
    if (before == NoteState::written || before == NoteState::reopened) {
      film_.registerUndo("Edit Note", [id = open->id, text = open->text, former = open->kind](FilmModel& model) {
        if (!model.runtime()) return;
        try {
          model.runtime()->store().turnovers().editNote(id, text, std::optional<std::optional<NoteKind>>(former),
                                                        std::nullopt, std::nullopt);
        } catch (const std::exception& e) {
          model.state().setError(std::string(e.what()));
        }
        model.refresh(true);
      });
    }
  }
  if (before != NoteState::draft || !advance) return;
  if (std::find(film_.screenings().screeningMarkIDs().begin(), film_.screenings().screeningMarkIDs().end(), open->id) ==
      film_.screenings().screeningMarkIDs().end())
    return;
  for (const auto& draft : film_.queries().draftNotes()) {
    if (draft.id == open->id) continue;
    if (std::find(film_.screenings().screeningMarkIDs().begin(), film_.screenings().screeningMarkIDs().end(),
                  draft.id) == film_.screenings().screeningMarkIDs().end())
      continue;
    beginWriting(draft);
    return;
  }
}

void FilmWriting::listNewNotes() {
  // A turnover's waiting view and the cutting panel list only the notes
  // handed over: a note made meanwhile is for the next turnover, and its list
  // takes the side so the note shows where the Notes count has it.
  if (notesTurnover() && notesUI().cuttingSide() != CuttingSide::notes) notesUI().setCuttingSide(CuttingSide::notes);
}

void FilmWriting::made(const ReviewComment& note) {
  film_.writing().setNotesTab(NotesTab::sheet);
  listNewNotes();
  cancelDrawing();
  if (!film_.playback().playing() && !film_.screenings().watchingCut()) beginWriting(note);
}

void FilmWriting::setKind(NoteKind kind) {
  if (notesUI().editingNoteID()) {
    setDraftKind(draftKind() == kind ? std::nullopt : std::optional<NoteKind>(kind));
    return;
  }
  const auto selected = film_.queries().note(film_.writing().selectedNoteID());
  if (!selected) return;
  const NoteState state = selected->lifecycle();
  if (state != NoteState::written && state != NoteState::reopened) return;
  const std::optional<NoteKind> former = selected->kind;
  const std::optional<NoteKind> chosen = former == kind ? std::nullopt : std::optional<NoteKind>(kind);
  const auto store = [](FilmModel& model, const std::string& id, std::optional<NoteKind> value) {
    if (!model.runtime()) return;
    try {
      model.runtime()->store().turnovers().editNote(id, std::nullopt, std::optional<std::optional<NoteKind>>(value),
                                                    std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
      model.state().setError(std::string(e.what()));
    }
    model.refresh(true);
  };
  store(film_, selected->id, chosen);
  film_.registerUndo("Change Kind", [store, id = selected->id, former](FilmModel& model) { store(model, id, former); });
}

void FilmWriting::selectAdjacentNote(int step) {
  // The sheet's order: its answered notes first, then the notes below them.
  const std::vector<ReviewComment> answers = film_.changes().sheetAnswers();
  std::vector<ReviewComment> order = answers;
  for (auto& note : film_.changes().sheetNotesBelow()) order.push_back(std::move(note));
  if (order.empty()) return;
  const int last = static_cast<int>(order.size()) - 1;
  int target = step < 1 ? last : 0;
  const std::optional<std::string>& current = film_.changes().selectedAnswerNoteID()
                                                  ? film_.changes().selectedAnswerNoteID()
                                                  : film_.writing().selectedNoteID();
  if (current) {
    for (int i = 0; i <= last; ++i) {
      if (order[i].id != *current) continue;
      target = std::clamp(i + step, 0, last);
      break;
    }
  }
  const ReviewComment& chosen = order[target];
  const bool answered =
      std::any_of(answers.begin(), answers.end(), [&](const ReviewComment& n) { return n.id == chosen.id; });
  if (answered)
    film_.changes().selectAnswer(chosen, !film_.isPreview());
  else
    select(chosen);
}

void FilmWriting::dropFromSheet(const ReviewComment& dropped) {
  if (!writable(dropped)) return;
  const std::vector<ReviewComment> before = film_.queries().sheetNotes();
  std::optional<size_t> index;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].id == dropped.id) {
      index = i;
      break;
    }
  }
  if (notesUI().editingNoteID() == dropped.id) stopWriting();
  film_.screenings().dropNote(dropped.id);
  if (film_.writing().selectedNoteID() != dropped.id) return;
  setRegion(std::nullopt);
  setRangeSelection(std::nullopt);
  std::optional<std::string> neighbour;
  if (index && before.size() > 1) {
    const size_t at = std::min(*index, before.size() - 2);
    neighbour = before[at < *index ? at : at + 1].id;
  }
  film_.writing().setSelectedNoteID(neighbour);
}

std::string FilmWriting::anchorText(const ReviewComment& note) const {
  if (note.scriptAction) return note.scriptAction->lineLabel.value_or("Line");
  if (note.range)
    return PlainTime::text(note.range->start.seconds()) + "–" + PlainTime::text(note.range->end().seconds());
  if (!note.time) {
    if (auto s = film_.queries().scene(note.sceneID)) return "Scene " + std::to_string(s->number);
    return "Whole cut";
  }
  return PlainTime::text(note.time->seconds());
}

}  // namespace korvessan
