#pragma once

// The film window's footage index, looks, graphics and made-media state.
// What each reloads belongs to views not built yet; the film model already
// calls them when and in the order it must.

#include "app/models/AnswerKinds.hpp"

#include <QObject>
#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvessan {

class FilmModel;

struct IndexProgress {
  int done = 0;
  int total = 0;
  friend bool operator==(const IndexProgress&, const IndexProgress&) = default;
};

class FilmSubModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Brings the state up to date with the film; nothing to read yet.
  void refresh(FilmModel& film);

Q_SIGNALS:
  void refreshed();
};

// No analysis of the footage runs yet, so nothing is ever looking or listening.
class FootageIndexModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
  std::optional<IndexProgress> looking() const { return std::nullopt; }
  std::optional<IndexProgress> listening() const { return std::nullopt; }
};

class LooksModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
};

class GraphicsModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
  // The note whose words are being made; the graphics views are not built.
  std::optional<std::string> wordsNoteID() const { return std::nullopt; }
};

class MadeModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
};

// The changes view's own state, kept with the film model.
class ChangesState : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // The answers views' own fields. Setters tell only of a real change;
  // the in-place collection changes always tell.
  const std::optional<AnswersTab>& chosenTab() const { return chosenTab_; }
  void setChosenTab(std::optional<AnswersTab> value) {
    put(chosenTab_, std::move(value), &ChangesState::chosenTabChanged);
  }
  void insertSticky(const std::string& noteID);
  const std::optional<std::string>& replyingNoteID() const { return replyingNoteID_; }
  void setReplyingNoteID(std::optional<std::string> value) {
    put(replyingNoteID_, std::move(value), &ChangesState::replyingNoteIDChanged);
  }
  const std::optional<std::string>& keepingNoteID() const { return keepingNoteID_; }
  void setKeepingNoteID(std::optional<std::string> value) {
    put(keepingNoteID_, std::move(value), &ChangesState::keepingNoteIDChanged);
  }
  const std::map<std::string, std::string>& drafts() const { return drafts_; }
  void setDrafts(std::map<std::string, std::string> value) {
    put(drafts_, std::move(value), &ChangesState::draftsChanged);
  }
  // The draft of one note; an empty text stays an entry.
  void setDraft(const std::string& noteID, std::string text);
  void removeDraft(const std::string& noteID);
  const std::optional<std::string>& historyCutID() const { return historyCutID_; }
  void setHistoryCutID(std::optional<std::string> value) {
    put(historyCutID_, std::move(value), &ChangesState::historyCutIDChanged);
  }
  const std::optional<std::string>& revertNoteID() const { return revertNoteID_; }
  void setRevertNoteID(std::optional<std::string> value) {
    put(revertNoteID_, std::move(value), &ChangesState::revertNoteIDChanged);
  }
  bool comparingCuts() const { return comparingCuts_; }
  void setComparingCuts(bool value) { put(comparingCuts_, value, &ChangesState::comparingCutsChanged); }
  bool confirmAcceptAll() const { return confirmAcceptAll_; }
  void setConfirmAcceptAll(bool value) { put(confirmAcceptAll_, value, &ChangesState::confirmAcceptAllChanged); }
  const std::optional<std::string>& lockSceneID() const { return lockSceneID_; }
  void setLockSceneID(std::optional<std::string> value) {
    put(lockSceneID_, std::move(value), &ChangesState::lockSceneIDChanged);
  }
  const std::optional<std::string>& lockAnchorID() const { return lockAnchorID_; }
  void setLockAnchorID(std::optional<std::string> value) {
    put(lockAnchorID_, std::move(value), &ChangesState::lockAnchorIDChanged);
  }
  const std::optional<std::string>& unlockSceneID() const { return unlockSceneID_; }
  void setUnlockSceneID(std::optional<std::string> value) {
    put(unlockSceneID_, std::move(value), &ChangesState::unlockSceneIDChanged);
  }
  const std::optional<int>& optionFocus() const { return optionFocus_; }
  void setOptionFocus(std::optional<int> value) { put(optionFocus_, value, &ChangesState::optionFocusChanged); }
  const std::optional<std::string>& optionChosen() const { return optionChosen_; }
  void setOptionChosen(std::optional<std::string> value) {
    put(optionChosen_, std::move(value), &ChangesState::optionChosenChanged);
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
  void put(T& field, T value, void (ChangesState::*signal)()) {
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
