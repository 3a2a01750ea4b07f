// The film's notes interface state, and the film model's writing of notes:
// opening a note in the composer, saving it, the drawing tools, selecting a
// note, and the undo steps every film action registers.

#include "app/models/NotesUI.hpp"

#include "app/player/FilmPlayer.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <utility>

namespace korvessan {

void NotesUI::setEditingNoteID(std::optional<std::string> value) {
  if (value == editingNoteID_) return;
  editingNoteID_ = std::move(value);
  Q_EMIT editingNoteIDChanged();
}

void NotesUI::setSelectedOutsideID(std::optional<std::string> value) {
  if (value == selectedOutsideID_) return;
  selectedOutsideID_ = std::move(value);
  Q_EMIT selectedOutsideIDChanged();
}

void NotesUI::setCorrectingNoteID(std::optional<std::string> value) {
  if (value == correctingNoteID_) return;
  correctingNoteID_ = std::move(value);
  Q_EMIT correctingNoteIDChanged();
}

void NotesUI::setCorrection(std::string value) {
  if (value == correction_) return;
  correction_ = std::move(value);
  Q_EMIT correctionChanged();
}

void NotesUI::setChoices(std::map<std::string, std::string> value) {
  if (value == choices_) return;
  choices_ = std::move(value);
  Q_EMIT choicesChanged();
}

void NotesUI::setAnswerText(std::map<std::string, std::string> value) {
  if (value == answerText_) return;
  answerText_ = std::move(value);
  Q_EMIT answerTextChanged();
}

void NotesUI::setConfirmingUnlock(std::optional<std::string> value) {
  if (value == confirmingUnlock_) return;
  confirmingUnlock_ = std::move(value);
  Q_EMIT confirmingUnlockChanged();
}

void NotesUI::setCuttingSide(CuttingSide value) {
  if (value == cuttingSide_) return;
  cuttingSide_ = std::move(value);
  Q_EMIT cuttingSideChanged();
}

void NotesUI::setDismissedConflicts(std::set<std::string> value) {
  if (value == dismissedConflicts_) return;
  dismissedConflicts_ = std::move(value);
  Q_EMIT dismissedConflictsChanged();
}

void NotesUI::setDoneOrder(std::vector<std::string> value) {
  if (value == doneOrder_) return;
  doneOrder_ = std::move(value);
  Q_EMIT doneOrderChanged();
}

void NotesUI::setCuttingStarted(std::map<std::string, double> value) {
  if (value == cuttingStarted_) return;
  cuttingStarted_ = std::move(value);
  Q_EMIT cuttingStartedChanged();
}

void NotesUI::setHeardProgress(std::optional<std::map<std::string, NoteProgress>> value) {
  if (value == heardProgress_) return;
  heardProgress_ = std::move(value);
  Q_EMIT heardProgressChanged();
}

void NotesUI::setHeardQuestions(std::set<std::string> value) {
  if (value == heardQuestions_) return;
  heardQuestions_ = std::move(value);
  Q_EMIT heardQuestionsChanged();
}

void NotesUI::setLastProgressAnnouncement(double value) {
  if (value == lastProgressAnnouncement_) return;
  lastProgressAnnouncement_ = std::move(value);
  Q_EMIT lastProgressAnnouncementChanged();
}

void NotesUI::setStripHighlight(std::optional<SecondsRange> value) {
  if (value == stripHighlight_) return;
  stripHighlight_ = std::move(value);
  Q_EMIT stripHighlightChanged();
}

void NotesUI::setClock(std::optional<double> value) {
  if (value == clock_) return;
  clock_ = std::move(value);
  Q_EMIT clockChanged();
}

void NotesUI::setPreviewDisk(std::optional<PreviewDisk> value) {
  if (value == previewDisk_) return;
  previewDisk_ = std::move(value);
  Q_EMIT previewDiskChanged();
}

namespace {

bool writable(const ReviewComment& note) {
  const NoteState state = note.lifecycle();
  return state == NoteState::draft || state == NoteState::written || state == NoteState::reopened;
}

}  // namespace

NotesUI& FilmModel::notesUI() const {
  if (!notesUI_) notesUI_ = new NotesUI(const_cast<FilmModel*>(this));
  return *notesUI_;
}

// --- Undo -------------------------------------------------------------------------------

void FilmModel::setUndoManager(UndoManager* manager) {
  if (undoManager_ == manager) return;
  if (undoManager_) undoManager_->removeAll(this);
  undoManager_ = manager;
}

void FilmModel::registerUndo(const std::string& name, std::function<void(FilmModel&)> handler) {
  if (!undoManager_ || !handler) return;
  QPointer<FilmModel> self(this);
  // A step made while undoing or redoing keeps the name of the step that ran,
  // so the menu offers to redo "Circle Take" rather than "Uncircle Take".
  const bool running = undoManager_->isUndoing() || undoManager_->isRedoing();
  undoManager_->registerUndo(
      this,
      [self, handler = std::move(handler)] {
        if (self) handler(*self);
      },
      running ? std::string() : name);
}

// --- Writing ------------------------------------------------------------------------------

std::optional<double> FilmModel::noteTime(const ReviewComment& note) const {
  if (note.range) return note.range->start.seconds();
  if (note.time) return note.time->seconds();
  return std::nullopt;
}

void FilmModel::select(const ReviewComment& note) {
  const auto& editing = notesUI().editingNoteID();
  if (editing && *editing != note.id) saveWriting(false);
  setSelectedNoteID(note.id);
  setSelectedAnswerNoteID(std::nullopt);
  writing_->cancelDrawing();
  if (auto at = noteTime(note)) {
    if (playback_->player()) playback_->player()->pause();
    playback_->setPlaying(false);
    playback_->seek(*at);
  }
}

void FilmModel::beginWriting(const ReviewComment& note) {
  if (!writable(note)) return;
  // Looking back at an older kept cut only selects: its notes are history.
  const bool looksBack = playback_->watchedCutID() && !cuts_.empty() && *playback_->watchedCutID() != cuts_.back().id;
  if (looksBack) {
    if (selectedNoteID_ != note.id) select(note);
    return;
  }
  setNotesTab(NotesTab::sheet);
  if (notesUI().editingNoteID() == note.id) {
    writing_->setComposerFocus(writing_->composerFocus() + 1);
    return;
  }
  saveWriting(false);
  if (selectedNoteID_ != note.id) select(note);
  notesUI().setEditingNoteID(note.id);
  writing_->setDraftText(note.text);
  writing_->setDraftKind(note.kind);
  writing_->setComposerFocus(writing_->composerFocus() + 1);
}

void FilmModel::stopWriting() {
  notesUI().setEditingNoteID(std::nullopt);
  writing_->setDraftText({});
  writing_->setDraftKind(std::nullopt);
}

void FilmModel::saveWriting(bool advance) {
  const std::optional<ReviewComment> open = note(notesUI().editingNoteID());
  if (!open) {
    stopWriting();
    return;
  }
  const std::string typed = writing_->draftText();
  const std::string words = text::trimmed(typed);
  const std::optional<NoteKind> kind = writing_->draftKind();
  const NoteState before = open->lifecycle();
  stopWriting();
  if (!words.empty() && (words != open->text || kind != open->kind) && runtime_) {
    bool stored = true;
    try {
      runtime_->store().turnovers().editNote(open->id, words, std::optional<std::optional<NoteKind>>(kind),
                                             std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
      setError(std::string(e.what()));
      stored = false;
    }
    refresh(true);
    if (!stored) {
      // The store refused the words (the note was turned over meanwhile, or
      // they are too long): the composer opens again with them, so nothing
      // typed is lost while the error line says why.
      notesUI().setEditingNoteID(open->id);
      writing_->setDraftText(typed);
      writing_->setDraftKind(kind);
      writing_->setComposerFocus(writing_->composerFocus() + 1);
      return;
    }
    if (before == NoteState::written || before == NoteState::reopened) {
      registerUndo("Edit Note", [id = open->id, text = open->text, former = open->kind](FilmModel& model) {
        if (!model.runtime_) return;
        try {
          model.runtime_->store().turnovers().editNote(id, text, std::optional<std::optional<NoteKind>>(former),
                                                       std::nullopt, std::nullopt);
        } catch (const std::exception& e) {
          model.setError(std::string(e.what()));
        }
        model.refresh(true);
      });
    }
  }
  if (before != NoteState::draft || !advance) return;
  if (std::find(screenings_->screeningMarkIDs().begin(), screenings_->screeningMarkIDs().end(), open->id) ==
      screenings_->screeningMarkIDs().end())
    return;
  for (const auto& draft : draftNotes()) {
    if (draft.id == open->id) continue;
    if (std::find(screenings_->screeningMarkIDs().begin(), screenings_->screeningMarkIDs().end(), draft.id) ==
        screenings_->screeningMarkIDs().end())
      continue;
    beginWriting(draft);
    return;
  }
}

void FilmModel::made(const ReviewComment& note) {
  setNotesTab(NotesTab::sheet);
  writing_->cancelDrawing();
  if (!playback_->playing() && !screenings_->watchingCut()) beginWriting(note);
}

void FilmModel::setKind(NoteKind kind) {
  if (notesUI().editingNoteID()) {
    writing_->setDraftKind(writing_->draftKind() == kind ? std::nullopt : std::optional<NoteKind>(kind));
    return;
  }
  const auto selected = note(selectedNoteID_);
  if (!selected) return;
  const NoteState state = selected->lifecycle();
  if (state != NoteState::written && state != NoteState::reopened) return;
  const std::optional<NoteKind> former = selected->kind;
  const std::optional<NoteKind> chosen = former == kind ? std::nullopt : std::optional<NoteKind>(kind);
  const auto store = [](FilmModel& model, const std::string& id, std::optional<NoteKind> value) {
    if (!model.runtime_) return;
    try {
      model.runtime_->store().turnovers().editNote(id, std::nullopt, std::optional<std::optional<NoteKind>>(value),
                                                   std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
      model.setError(std::string(e.what()));
    }
    model.refresh(true);
  };
  store(*this, selected->id, chosen);
  registerUndo("Change Kind", [store, id = selected->id, former](FilmModel& model) { store(model, id, former); });
}

void FilmModel::selectAdjacentNote(int step) {
  // The answered notes come first in the sheet; until answers are listed
  // there, the order is the sheet's own notes.
  const std::vector<ReviewComment> order = sheetNotes();
  if (order.empty()) return;
  const int last = static_cast<int>(order.size()) - 1;
  int target = step < 1 ? last : 0;
  if (selectedNoteID_) {
    for (int i = 0; i <= last; ++i) {
      if (order[i].id != *selectedNoteID_) continue;
      target = std::clamp(i + step, 0, last);
      break;
    }
  }
  select(order[target]);
}

void FilmModel::dropFromSheet(const ReviewComment& dropped) {
  if (!writable(dropped)) return;
  const std::vector<ReviewComment> before = sheetNotes();
  std::optional<size_t> index;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].id == dropped.id) {
      index = i;
      break;
    }
  }
  if (notesUI().editingNoteID() == dropped.id) stopWriting();
  screenings_->dropNote(dropped.id);
  if (selectedNoteID_ != dropped.id) return;
  writing_->setRegion(std::nullopt);
  writing_->setRangeSelection(std::nullopt);
  std::optional<std::string> neighbour;
  if (index && before.size() > 1) {
    const size_t at = std::min(*index, before.size() - 2);
    neighbour = before[at < *index ? at : at + 1].id;
  }
  setSelectedNoteID(neighbour);
}

}  // namespace korvessan
