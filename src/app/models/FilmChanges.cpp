// The reel of changes (only the stretches the editor changed, one after
// another) and the director's answers to the editor: accepting, picking an
// option, reopening with a reply and taking a turnover's notes back.

#include "app/models/FilmChanges.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/Observed.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <functional>

namespace korvessan {

// The film is both the QObject parent and the reference the methods work through, so it must
// outlive this object.
FilmChanges::FilmChanges(FilmModel& film) : QObject(&film), film_(film) {}

// For the fields whose change the film model must hear of too. A value that observed::same finds
// equal is still stored but tells nobody; a different one goes through told().
template <class T>
void FilmChanges::assign(T& field, T value, void (FilmChanges::*signal)()) {
  if (observed::same(field, value)) {
    field = std::move(value);
    return;
  }
  field = std::move(value);
  told(signal);
}

// Call it only once the field holds its new value: whoever listens may read it back at once, first
// on the field's own signal, then through the film.
void FilmChanges::told(void (FilmChanges::*signal)()) {
  Q_EMIT(this->*signal)();
  film_.partChanged();
}

void FilmChanges::setPlayingChanges(bool value) {
  assign(playingChanges_, value, &FilmChanges::playingChangesChanged);
}
void FilmChanges::setChangeIndex(int value) {
  assign(changeIndex_, value, &FilmChanges::changeIndexChanged);
}
void FilmChanges::setComparingNoteID(std::optional<std::string> value) {
  assign(comparingNoteID_, std::move(value), &FilmChanges::comparingNoteIDChanged);
}
void FilmChanges::setSelectedAnswerNoteID(std::optional<std::string> value) {
  assign(selectedAnswerNoteID_, std::move(value), &FilmChanges::selectedAnswerNoteIDChanged);
}

// --- The answers views' own fields: in-place changes always tell -----------------------

void FilmChanges::insertSticky(const std::string& noteID) {
  sticky_.insert(noteID);
  Q_EMIT stickyChanged();
}

void FilmChanges::setDraft(const std::string& noteID, std::string text) {
  drafts_[noteID] = std::move(text);
  Q_EMIT draftsChanged();
}

void FilmChanges::removeDraft(const std::string& noteID) {
  drafts_.erase(noteID);
  Q_EMIT draftsChanged();
}

void FilmChanges::setReelOpen(bool value) {
  put(reelOpen_, value, &FilmChanges::reelOpenChanged);
}
void FilmChanges::setLockingScenes(bool value) {
  put(lockingScenes_, value, &FilmChanges::lockingScenesChanged);
}
void FilmChanges::setSticky(std::set<std::string> value) {
  put(sticky_, std::move(value), &FilmChanges::stickyChanged);
}
void FilmChanges::setShowAllAnswers(bool value) {
  put(showAllAnswers_, value, &FilmChanges::showAllAnswersChanged);
}

// --- The reel of changes ----------------------------------------------------------------

void FilmChanges::playChanges() {
  const auto reel = film_.changes().changeReel(film_.queries().watchedCut());
  // Leaving here on an empty reel keeps the flag and index as they were, and makes front() below
  // valid.
  if (reel.empty()) return;
  setPlayingChanges(true);
  setChangeIndex(0);
  film_.playback().seek(reel.front().lower);
  // A preview gets the flag, the index and the moved playhead, but playback itself doesn't start.
  if (film_.isPreview()) return;
  if (film_.playback().player()) film_.playback().player()->play();
  film_.playback().setPlaying(true);
}

// Stepping past the last change stops the reel and leaves the index at the reel's size: with three
// changes, 2 becomes 3 and playback pauses. tickChanges ignores such an index, and previousChange
// brings it back to 2.
void FilmChanges::nextChange() {
  const auto reel = film_.changes().changeReel(film_.queries().watchedCut());
  ++changeIndex_;
  told(&FilmChanges::changeIndexChanged);
  if (changeIndex_ < 0 || changeIndex_ >= int(reel.size()))
    stopChanges();
  else
    film_.playback().seek(reel[size_t(changeIndex_)].lower);
}

// At the first change the index stays 0 and tells nobody, but the seek still happens, so that
// change starts over.
void FilmChanges::previousChange() {
  setChangeIndex(std::max(changeIndex_ - 1, 0));
  const auto reel = film_.changes().changeReel(film_.queries().watchedCut());
  if (changeIndex_ < int(reel.size())) film_.playback().seek(reel[size_t(changeIndex_)].lower);
}

void FilmChanges::tickChanges() {
  if (!playingChanges_) return;
  const auto reel = film_.changes().changeReel(film_.queries().watchedCut());
  if (changeIndex_ < 0 || changeIndex_ >= int(reel.size())) return;
  // Reaching the end is enough: for a change from 10 to 14, a position of exactly 14 moves on.
  // After the last change nextChange stops the reel.
  if (film_.playback().position() >= reel[size_t(changeIndex_)].upper) nextChange();
}

void FilmChanges::stopChanges() {
  setPlayingChanges(false);
  if (film_.playback().player()) film_.playback().player()->pause();
  film_.playback().setPlaying(false);
}

void FilmChanges::openChangesReel(const std::optional<std::string>& noteID) {
  // A film with no kept cut has no cut room to open the reel in.
  if (film_.room() != Room::cut) film_.rooms().go(Room::cut, false);
  if (film_.screenings().watchingCut()) film_.screenings().endScreening(false);
  setReplyingNoteID(std::nullopt);
  setComparingNoteID(std::nullopt);
  // The reply and the comparison above are closed even when the reel proves empty and doesn't
  // open.
  const auto reel = film_.changes().changeReel(film_.queries().watchedCut());
  if (reel.empty()) return;
  setReelOpen(true);
  // Playback begins at the first change. A note whose range is found then moves it to that note's
  // change; without a note, a range or a match it stays at the first.
  playChanges();
  if (!noteID) return;
  auto held = film_.queries().note(*noteID);
  const auto range = held ? film_.changes().answerRange(*held, std::nullopt) : std::nullopt;
  if (!range) return;
  // The first reel range sharing a point with the change.
  for (size_t i = 0; i < reel.size(); ++i)
    if (!(reel[i].upper < range->lower || range->upper < reel[i].lower)) {
      // Ends that only touch count as a match: a reel range 10 to 14 meets a change 14 to 16,
      // because 14 < 14 is false.
      if (changeIndex_ != int(i)) setChangeIndex(int(i));
      film_.playback().seek(reel[i].lower);
      return;
    }
}

void FilmChanges::closeReel() {
  // Asked for before stopChanges() and setReelOpen() alter the reel's state, so it is the answer
  // shown at the moment of closing.
  const auto shown = film_.changes().playingAnswer();
  stopChanges();
  setReelOpen(false);
  // The director lands on the answer last shown.
  if (shown) film_.changes().setSelectedAnswerNoteID(shown->id);
}

// The undo steps of answers go on the stack only when the store took the
// change: undoing a failed accept must not take back an accept made earlier.
void FilmChanges::acceptAnswer(const std::string& noteID) {
  // Without a runtime there is no store to refuse the change, so the undo step is registered
  // straight away; undoing it does nothing while the model still has no runtime.
  if (film_.runtime()) {
    const bool done = tryStore(film_, [&] { film_.runtime()->store().turnovers().acceptAnswer(noteID); });
    film_.refresh(true);
    if (!done) return;
  }
  // The step holds only the note's id and is handed the model when it runs, so it keeps no
  // reference to this object.
  film_.registerUndo("Accept", [noteID](FilmModel& model) {
    if (!model.runtime()) return;
    tryStore(model, [&] { model.runtime()->store().turnovers().unacceptAnswer(noteID); });
    model.refresh(true);
  });
}

bool FilmChanges::pickOption(const std::string& noteID, const std::string& label) {
  if (!film_.runtime()) return false;
  // Both are read before the store is changed, since they describe the state an undo has to return
  // to.
  std::optional<std::string> previousPick;
  std::optional<std::string> inCut;
  if (auto held = film_.queries().note(noteID))
    if (auto latest = held->latestAnswer()) {
      previousPick = latest->pick;
      inCut = latest->optionInCut();
    }
  if (!tryStore(film_, [&] { film_.runtime()->store().turnovers().pickOption(noteID, label, true); })) {
    film_.refresh(true);
    return false;
  }
  // If "A" was picked and "B" is chosen now, undo picks "A" again and records it. If nothing was
  // picked but the cut holds "A", undo puts "A" back unrecorded. Choosing the label already
  // picked, or having neither value, leaves nothing to undo.
  std::optional<std::pair<std::string, bool>> back;  // the label to put back, and whether to record it
  if (previousPick) {
    if (*previousPick != label) back = std::pair{*previousPick, true};
  } else if (inCut) {
    back = std::pair{*inCut, false};
  }
  if (back)
    film_.registerUndo("Use " + label, [noteID, back = *back](FilmModel& model) {
      if (!model.runtime()) return;
      tryStore(model, [&] { model.runtime()->store().turnovers().pickOption(noteID, back.first, back.second); });
      model.refresh(true);
    });
  film_.refresh(true);
  return true;
}

bool FilmChanges::reopen(const std::string& noteID, const std::string& text) {
  const auto held = film_.queries().note(noteID);
  // Kept from before the reopen, so that undoReopen can be given the turnover the note belonged
  // to; it is empty when the note isn't found or had none.
  const std::optional<std::string> turnoverID = held ? held->turnoverID : std::nullopt;
  if (film_.runtime()) {
    const bool done = tryStore(film_, [&] { film_.runtime()->store().turnovers().reopenAnswer(noteID, text); });
    film_.refresh(true);
    // A refused reply ends here, after the refresh, so no undo step is left for a reopen that
    // never happened.
    if (!done) return false;
  }
  film_.registerUndo("Reply", [noteID, turnoverID](FilmModel& model) {
    if (!model.runtime()) return;
    tryStore(model, [&] { model.runtime()->store().turnovers().undoReopen(noteID, turnoverID); });
    model.refresh(true);
  });
  return true;
}

void FilmChanges::takeNotesBack() {
  const auto turnover = film_.queries().openTurnover();
  if (!turnover) return;
  // A turnover that has a run is handed to the runs while the application starts the editor.
  // Otherwise only the store's turnover is cancelled, which needs a runtime.
  if (film_.runs().startsEditor() && film_.runs().run(turnover)) {
    film_.runs().takeTurnoverBack(film_.runsLink());
    return;
  }
  if (!film_.runtime()) return;
  tryStore(film_, [&] { film_.runtime()->store().turnovers().cancelTurnover(turnover->id); });
  film_.refresh(true);
}

}  // namespace korvessan
