#pragma once

// The notes interface state of one open film that is never stored: the note
// open in the composer, the outside note picked, the read-back correction
// being typed, the answers typed for the editor's questions, the side of the
// cutting panel and its bookkeeping, and the fixed clock of sample scenes.
// One per film model, made by `FilmWriting::notesUI()` on first use and owned by
// the model. Each field tells its signal only when its value changes.

#include "app/models/FilmModel.hpp"
#include "core/directing/Turnover.hpp"

#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

// The side of the cutting panel that shows.
enum class CuttingSide { progress, readBack, notes };

struct PreviewDisk {
  std::string name;
  double free = 0;  // bytes
  friend bool operator==(const PreviewDisk&, const PreviewDisk&) = default;
};

class NotesUI : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Long before any film: progress has never been spoken.
  static constexpr double kDistantPast = -62135769600.0;

  // The note open in the composer.
  const std::optional<std::string>& editingNoteID() const { return editingNoteID_; }
  void setEditingNoteID(std::optional<std::string> value);
  // The outside note selected in the Outside tab.
  const std::optional<std::string>& selectedOutsideID() const { return selectedOutsideID_; }
  void setSelectedOutsideID(std::optional<std::string> value);
  // The note whose read-back line is being corrected, and the words typed.
  const std::optional<std::string>& correctingNoteID() const { return correctingNoteID_; }
  void setCorrectingNoteID(std::optional<std::string> value);
  const std::string& correction() const { return correction_; }
  void setCorrection(std::string value);
  // Per editor question, the highlighted choice and the typed answer.
  const std::map<std::string, std::string>& choices() const { return choices_; }
  void setChoices(std::map<std::string, std::string> value);
  const std::map<std::string, std::string>& answerText() const { return answerText_; }
  void setAnswerText(std::map<std::string, std::string> value);
  // The question whose answer would unlock scenes, waiting for a yes.
  const std::optional<std::string>& confirmingUnlock() const { return confirmingUnlock_; }
  void setConfirmingUnlock(std::optional<std::string> value);
  // Which side of the cutting panel shows.
  const CuttingSide& cuttingSide() const { return cuttingSide_; }
  void setCuttingSide(CuttingSide value);
  // Notes whose read-back conflict was dismissed.
  const std::set<std::string>& dismissedConflicts() const { return dismissedConflicts_; }
  void setDismissedConflicts(std::set<std::string> value);
  // The cutting panel's bookkeeping: notes in the order seen done, and when
  // cutting started per turnover (seconds since 1970).
  const std::vector<std::string>& doneOrder() const { return doneOrder_; }
  void setDoneOrder(std::vector<std::string> value);
  const std::map<std::string, double>& cuttingStarted() const { return cuttingStarted_; }
  void setCuttingStarted(std::map<std::string, double> value);
  // What spoken progress has already told; none before its first pass.
  const std::optional<std::map<std::string, NoteProgress>>& heardProgress() const { return heardProgress_; }
  void setHeardProgress(std::optional<std::map<std::string, NoteProgress>> value);
  const std::set<std::string>& heardQuestions() const { return heardQuestions_; }
  void setHeardQuestions(std::set<std::string> value);
  const double& lastProgressAnnouncement() const { return lastProgressAnnouncement_; }
  void setLastProgressAnnouncement(double value);
  // A stretch of the strip shown highlighted, in seconds.
  const std::optional<CutStretch>& stripHighlight() const { return stripHighlight_; }
  void setStripHighlight(std::optional<CutStretch> value);
  // A fixed "now" in seconds since 1970 (sample scenes); none: the system clock.
  const std::optional<double>& clock() const { return clock_; }
  void setClock(std::optional<double> value);
  // The disk shown in place of the real volume's (sample scenes).
  const std::optional<PreviewDisk>& previewDisk() const { return previewDisk_; }
  void setPreviewDisk(std::optional<PreviewDisk> value);

Q_SIGNALS:
  void editingNoteIDChanged();
  void selectedOutsideIDChanged();
  void correctingNoteIDChanged();
  void correctionChanged();
  void choicesChanged();
  void answerTextChanged();
  void confirmingUnlockChanged();
  void cuttingSideChanged();
  void dismissedConflictsChanged();
  void doneOrderChanged();
  void cuttingStartedChanged();
  void heardProgressChanged();
  void heardQuestionsChanged();
  void lastProgressAnnouncementChanged();
  void stripHighlightChanged();
  void clockChanged();
  void previewDiskChanged();

private:
  std::optional<std::string> editingNoteID_;
  std::optional<std::string> selectedOutsideID_;
  std::optional<std::string> correctingNoteID_;
  std::string correction_;
  std::map<std::string, std::string> choices_;
  std::map<std::string, std::string> answerText_;
  std::optional<std::string> confirmingUnlock_;
  CuttingSide cuttingSide_ = CuttingSide::progress;
  std::set<std::string> dismissedConflicts_;
  std::vector<std::string> doneOrder_;
  std::map<std::string, double> cuttingStarted_;
  std::optional<std::map<std::string, NoteProgress>> heardProgress_;
  std::set<std::string> heardQuestions_;
  double lastProgressAnnouncement_ = kDistantPast;
  std::optional<CutStretch> stripHighlight_;
  std::optional<double> clock_;
  std::optional<PreviewDisk> previewDisk_;
};

}  // namespace korvessan
