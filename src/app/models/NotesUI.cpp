// The film's notes interface state.

#include "app/models/NotesUI.hpp"

#include <utility>

namespace korvessan {

// The comparison must come before the move, which leaves `value` unspecified, and the signal after
// it, so that slots read the new id. The other setters keep this order.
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

// Leaves the typed words alone; `correction_` has its own setter.
void NotesUI::setCorrectingNoteID(std::optional<std::string> value) {
  if (value == correctingNoteID_) return;
  correctingNoteID_ = std::move(value);
  Q_EMIT correctingNoteIDChanged();
}

// Compares bytes, so the same letter composed differently counts as a change.
void NotesUI::setCorrection(std::string value) {
  if (value == correction_) return;
  correction_ = std::move(value);
  Q_EMIT correctionChanged();
}

// Replaces the whole map: to change one question's choice, pass a copy of `choices()` with that
// entry edited.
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

// `showsCuttingPanel` reads this and answers no for any side but `progress`.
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

// Order counts in the comparison: the same notes in another sequence are a change.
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

// No map and an empty map differ, so a first pass that found nothing still signals.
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

void NotesUI::setStripHighlight(std::optional<CutStretch> value) {
  if (value == stripHighlight_) return;
  stripHighlight_ = std::move(value);
  Q_EMIT stripHighlightChanged();
}

// `FilmWriting::ago` reads this. Zero is a fixed time like any other; only an empty value brings
// back the system clock.
void NotesUI::setClock(std::optional<double> value) {
  if (value == clock_) return;
  clock_ = std::move(value);
  Q_EMIT clockChanged();
}

// A change in either the name or the free bytes signals.
void NotesUI::setPreviewDisk(std::optional<PreviewDisk> value) {
  if (value == previewDisk_) return;
  previewDisk_ = std::move(value);
  Q_EMIT previewDiskChanged();
}

}  // namespace korvessan
