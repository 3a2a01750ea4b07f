// The film's notes interface state, and the film model's writing of notes:
// opening a note in the composer, saving it, the drawing tools, selecting a
// note, and the undo steps every film action registers.

#include "app/rooms/notes/NotesUI.hpp"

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

void NotesUI::setStripHighlight(std::optional<SecondsRange> value) {
  if (value == stripHighlight_) return;
  stripHighlight_ = value;
  Q_EMIT stripHighlightChanged();
}

namespace {

// Gate for the composer: beginWriting turns away a note in any other state before it selects or
// saves anything.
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
  // Undo steps are registered with this model as their target, so they are withdrawn from the old
  // manager before it is let go.
  if (undoManager_) undoManager_->removeAll(this);
  undoManager_ = manager;
}

void FilmModel::registerUndo(const std::string& name, std::function<void(FilmModel&)> handler) {
  if (!undoManager_ || !handler) return;
  // The manager can hold a step longer than the model lives; the QPointer is null then and the
  // step does nothing.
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
  // A range wins over a single time: a range from 12 s to 15 s gives 12. A note with neither gives
  // nothing, and select then leaves the playhead alone.
  if (note.range) return note.range->start.seconds();
  if (note.time) return note.time->seconds();
  return std::nullopt;
}

void FilmModel::select(const ReviewComment& note) {
  const auto& editing = notesUI().editingNoteID();
  // Another note still open in the composer is saved first; false keeps saveWriting from opening
  // the next draft in the middle of this selection.
  if (editing && *editing != note.id) saveWriting(false);
  setSelectedNoteID(note.id);
  setSelectedAnswerNoteID(std::nullopt);
  cancelDrawing();
  if (auto at = noteTime(note)) {
    if (player_) player_->pause();
    setPlaying(false);
    seek(*at);
  }
}

void FilmModel::beginWriting(const ReviewComment& note) {
  if (!writable(note)) return;
  // Looking back at an older kept cut only selects: its notes are history.
  const bool looksBack = watchedCutID_ && !cuts_.empty() && *watchedCutID_ != cuts_.back().id;
  if (looksBack) {
    if (selectedNoteID_ != note.id) select(note);
    return;
  }
  setNotesTab(NotesTab::sheet);
  if (notesUI().editingNoteID() == note.id) {
    setComposerFocus(composerFocus_ + 1);
    return;
  }
  // Saving also empties the composer, so select finds no note being edited and does not save a
  // second time.
  saveWriting(false);
  if (selectedNoteID_ != note.id) select(note);
  notesUI().setEditingNoteID(note.id);
  setDraftText(note.text);
  setDraftKind(note.kind);
  setComposerFocus(composerFocus_ + 1);
}

void FilmModel::stopWriting() {
  notesUI().setEditingNoteID(std::nullopt);
  setDraftText({});
  setDraftKind(std::nullopt);
}

void FilmModel::saveWriting(bool advance) {
  const std::optional<ReviewComment> open = note(notesUI().editingNoteID());
  if (!open) {
    stopWriting();
    return;
  }
  // The note, the words and the kind are copied out before stopWriting, which clears them from the
  // composer.
  const std::string words = text::trimmed(draftText_);
  const std::optional<NoteKind> kind = draftKind_;
  const NoteState before = open->lifecycle();
  stopWriting();
  // Empty words do not overwrite a note: an emptied composer closes and the stored text stays.
  // With words present, a changed kind alone is enough to save.
  if (!words.empty() && (words != open->text || kind != open->kind) && runtime_) {
    bool stored = true;
    try {
      // The outer optional is filled even when the kind is empty, so a removed kind is passed on
      // as a value.
      runtime_->store().turnovers().editNote(open->id, words, std::optional<std::optional<NoteKind>>(kind),
                                             std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
      setError(std::string(e.what()));
      stored = false;
    }
    refresh(true);
    // Drafts get no undo step, and neither does a refused edit. The step holds the former text and
    // kind by value.
    if (stored && (before == NoteState::written || before == NoteState::reopened)) {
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
  // Advancing goes on only from a draft listed in screeningMarkIDs_, to the first other listed one
  // in the order of draftNotes.
  if (before != NoteState::draft || !advance) return;
  if (std::find(screeningMarkIDs_.begin(), screeningMarkIDs_.end(), open->id) == screeningMarkIDs_.end()) return;
  for (const auto& draft : draftNotes()) {
    if (draft.id == open->id) continue;
    if (std::find(screeningMarkIDs_.begin(), screeningMarkIDs_.end(), draft.id) == screeningMarkIDs_.end()) continue;
    beginWriting(draft);
    return;
  }
}

void FilmModel::cancelDrawing() {
  setRegion(std::nullopt);
  setRangeSelection(std::nullopt);
  setDrawingRegion(false);
  setDrawingStretch(false);
}

void FilmModel::made(const ReviewComment& note) {
  setNotesTab(NotesTab::sheet);
  cancelDrawing();
  // Opening the composer selects the note, which pauses and seeks when it has a time, so a note
  // made during playback or a screening stays closed.
  if (!playing_ && !watchingCut_) beginWriting(note);
}

}  // namespace korvessan
