#pragma once

// The changes room's share of the film: the reel of changes (only the
// stretches the editor changed, one after another), the director's answers to
// the editor (accepting, picking an option, reopening with a reply, taking a
// turnover's notes back), and the answers views' own fields. Owned by the film
// model and reached as `film.changes()`; each field tells its own signal.

#include "app/kit/KitValues.hpp"
#include "app/models/AnswerKinds.hpp"
#include "app/models/FilmValues.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>
#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class FilmChanges : public QObject {
  Q_OBJECT
public:
  explicit FilmChanges(FilmModel& film);

  // --- The reel of changes ------------------------------------------------------

  // The reel is playing, and where in it; both tell the film model's
  // `derivedChanged` too.
  bool playingChanges() const { return playingChanges_; }
  int changeIndex() const { return changeIndex_; }
  void setPlayingChanges(bool value);
  void setChangeIndex(int value);
  // The note whose answer options are compared side by side.
  const std::optional<std::string>& comparingNoteID() const { return comparingNoteID_; }
  void setComparingNoteID(std::optional<std::string> value);
  // The note whose answer is selected; tells `derivedChanged` too.
  const std::optional<std::string>& selectedAnswerNoteID() const { return selectedAnswerNoteID_; }
  void setSelectedAnswerNoteID(std::optional<std::string> value);

  void playChanges();
  void nextChange();
  void previousChange();
  // Moves on once the playhead passed the end of the change playing.
  void tickChanges();
  void stopChanges();
  void openChangesReel(const std::optional<std::string>& noteID);
  void closeReel();

  // --- The director's answers ---------------------------------------------------

  void acceptAnswer(const std::string& noteID);
  // Puts an option of the editor's into the cut; false when the store refused.
  bool pickOption(const std::string& noteID, const std::string& label);
  // Reopens the note with the director's reply; whether the store took it.
  bool reopen(const std::string& noteID, const std::string& text);
  void takeNotesBack();

  // --- Answers: status, lists and selection (FilmChangesQueries.cpp) ---
  // No cut means the watched cut throughout.

  AnswerStatus status(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  std::vector<ReviewComment> toReview() const;
  // The watched cut's answered notes at the head of the notes sheet: those
  // still to look at, held, or all of them when every answer is shown or an
  // older cut is watched; by number. Then the sheet's other notes, in its order.
  std::vector<ReviewComment> sheetAnswers() const;
  std::vector<ReviewComment> sheetNotesBelow() const;
  std::vector<ReviewComment> acceptedAnswers() const;
  AnswersTab answersTab() const;
  std::vector<ReviewComment> answers(AnswersTab tab) const;
  std::optional<ReviewComment> selectedAnswer() const;
  // Where the note's answer changed the cut; none without a range or when
  // the range's start has no seconds.
  std::optional<CutStretch> answerRange(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  std::vector<StripMark> answerMarks() const;
  std::optional<StripScene> answerScene(const ReviewComment& note) const;
  std::optional<std::string> answerSceneTitle(const ReviewComment& note) const;
  // With `cue`, pauses and moves the playhead a handle before the change.
  void selectAnswer(const ReviewComment& note, bool cue);
  void selectAnswer(const std::string& noteID, bool cue);
  // Keeps the tab and the row where they are while the director acts on it.
  void holdList(const std::string& noteID);
  // Selects the next answer still to look at, wrapping round the list.
  void selectNext(const std::string& afterNoteID);

  // --- The reel's answers and the kept cuts (FilmChangesReelCuts.cpp) --------

  // The stretches the cut's answers changed, and the reel: each widened by
  // the handle, merged where they meet (FilmChangesReel.cpp).
  std::vector<CutStretch> changedRanges(const std::optional<ReviewCut>& cut) const;
  std::vector<CutStretch> changeReel(const std::optional<ReviewCut>& cut) const;
  // The summed length of a cut's reel of changes.
  double changesDuration(const std::optional<ReviewCut>& cut) const;
  std::vector<ReviewComment> reelAnswers() const;
  std::optional<ReviewComment> playingAnswer() const;
  bool inHandle() const;
  void compareWholeCuts(const ReviewCut& cut);
  void showCutHistory();

  // --- The answers views' own fields ----------------------------------------------
  // These tell only their own signals. Setters tell only of a real change;
  // the in-place collection changes always tell.
  const std::optional<AnswersTab>& chosenTab() const { return chosenTab_; }
  void setChosenTab(std::optional<AnswersTab> value) {
    put(chosenTab_, std::move(value), &FilmChanges::chosenTabChanged);
  }
  void insertSticky(const std::string& noteID);
  const std::optional<std::string>& replyingNoteID() const { return replyingNoteID_; }
  void setReplyingNoteID(std::optional<std::string> value) {
    put(replyingNoteID_, std::move(value), &FilmChanges::replyingNoteIDChanged);
  }
  const std::optional<std::string>& keepingNoteID() const { return keepingNoteID_; }
  void setKeepingNoteID(std::optional<std::string> value) {
    put(keepingNoteID_, std::move(value), &FilmChanges::keepingNoteIDChanged);
  }
  const std::map<std::string, std::string>& drafts() const { return drafts_; }
  void setDrafts(std::map<std::string, std::string> value) {
    put(drafts_, std::move(value), &FilmChanges::draftsChanged);
  }
  // The draft of one note; an empty text stays an entry.
  void setDraft(const std::string& noteID, std::string text);
  void removeDraft(const std::string& noteID);
  const std::optional<std::string>& historyCutID() const { return historyCutID_; }
  void setHistoryCutID(std::optional<std::string> value) {
    put(historyCutID_, std::move(value), &FilmChanges::historyCutIDChanged);
  }
  const std::optional<std::string>& revertNoteID() const { return revertNoteID_; }
  void setRevertNoteID(std::optional<std::string> value) {
    put(revertNoteID_, std::move(value), &FilmChanges::revertNoteIDChanged);
  }
  bool comparingCuts() const { return comparingCuts_; }
  void setComparingCuts(bool value) { put(comparingCuts_, value, &FilmChanges::comparingCutsChanged); }
  bool confirmAcceptAll() const { return confirmAcceptAll_; }
  void setConfirmAcceptAll(bool value) { put(confirmAcceptAll_, value, &FilmChanges::confirmAcceptAllChanged); }
  const std::optional<std::string>& lockSceneID() const { return lockSceneID_; }
  void setLockSceneID(std::optional<std::string> value) {
    put(lockSceneID_, std::move(value), &FilmChanges::lockSceneIDChanged);
  }
  const std::optional<std::string>& lockAnchorID() const { return lockAnchorID_; }
  void setLockAnchorID(std::optional<std::string> value) {
    put(lockAnchorID_, std::move(value), &FilmChanges::lockAnchorIDChanged);
  }
  const std::optional<std::string>& unlockSceneID() const { return unlockSceneID_; }
  void setUnlockSceneID(std::optional<std::string> value) {
    put(unlockSceneID_, std::move(value), &FilmChanges::unlockSceneIDChanged);
  }
  const std::optional<int>& optionFocus() const { return optionFocus_; }
  void setOptionFocus(std::optional<int> value) { put(optionFocus_, value, &FilmChanges::optionFocusChanged); }
  const std::optional<std::string>& optionChosen() const { return optionChosen_; }
  void setOptionChosen(std::optional<std::string> value) {
    put(optionChosen_, std::move(value), &FilmChanges::optionChosenChanged);
  }

  bool reelOpen() const { return reelOpen_; }
  void setReelOpen(bool value);
  bool lockingScenes() const { return lockingScenes_; }
  void setLockingScenes(bool value);
  const std::set<std::string>& sticky() const { return sticky_; }
  void setSticky(std::set<std::string> value);
  bool showAllAnswers() const { return showAllAnswers_; }
  void setShowAllAnswers(bool value);
  // The cuts popover under the titlebar's cut picker.
  bool cutsOpen() const { return cutsOpen_; }
  void setCutsOpen(bool value) {
    if (cutsOpen_ == value) return;
    cutsOpen_ = value;
    Q_EMIT cutsOpenChanged();
  }
  // The A/B players of the stage on screen (the changes room's
  // `ABPlayback`): not owned, not observed. The stage sets it when it
  // appears and clears it only while it is its own.
  QObject* ab() const { return ab_.data(); }
  void setAb(QObject* playback) { ab_ = playback; }

Q_SIGNALS:
  void playingChangesChanged();
  void changeIndexChanged();
  void comparingNoteIDChanged();
  void selectedAnswerNoteIDChanged();

  void chosenTabChanged();
  void replyingNoteIDChanged();
  void keepingNoteIDChanged();
  void draftsChanged();
  void historyCutIDChanged();
  void revertNoteIDChanged();
  void comparingCutsChanged();
  void confirmAcceptAllChanged();
  void lockSceneIDChanged();
  void lockAnchorIDChanged();
  void unlockSceneIDChanged();
  void optionFocusChanged();
  void optionChosenChanged();

  void reelOpenChanged();
  void lockingScenesChanged();
  void stickyChanged();
  void showAllAnswersChanged();
  void cutsOpenChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmChanges::*signal)());
  void told(void (FilmChanges::*signal)());

  FilmModel& film_;
  bool playingChanges_ = false;
  int changeIndex_ = 0;
  std::optional<std::string> comparingNoteID_{};
  std::optional<std::string> selectedAnswerNoteID_{};

  template <class T>
  void put(T& field, T value, void (FilmChanges::*signal)()) {
    if (field == value) return;
    field = std::move(value);
    Q_EMIT(this->*signal)();
  }
  std::optional<AnswersTab> chosenTab_;
  std::optional<std::string> replyingNoteID_;
  std::optional<std::string> keepingNoteID_;
  std::map<std::string, std::string> drafts_;
  std::optional<std::string> historyCutID_;
  std::optional<std::string> revertNoteID_;
  bool comparingCuts_ = false;
  bool confirmAcceptAll_ = false;
  std::optional<std::string> lockSceneID_;
  std::optional<std::string> lockAnchorID_;
  std::optional<std::string> unlockSceneID_;
  std::optional<int> optionFocus_;
  std::optional<std::string> optionChosen_;

  bool reelOpen_ = false;
  bool lockingScenes_ = false;
  std::set<std::string> sticky_;
  bool showAllAnswers_ = false;
  bool cutsOpen_ = false;
  QPointer<QObject> ab_;
};

}  // namespace korvessan
