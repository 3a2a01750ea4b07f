// The reel of changes (only the stretches the editor changed, one after
// another) and the director's answers to the editor: accepting, picking an
// option, reopening with a reply and taking a turnover's notes back.

#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <functional>

namespace korvessan {

void FilmModel::playChanges() {
  const auto reel = changeReel(watchedCut());
  if (reel.empty()) return;
  setPlayingChanges(true);
  setChangeIndex(0);
  playback_->seek(reel.front().lower);
  if (isPreview_) return;
  if (playback_->player()) playback_->player()->play();
  playback_->setPlaying(true);
}

void FilmModel::nextChange() {
  const auto reel = changeReel(watchedCut());
  ++changeIndex_;
  changed(&FilmModel::changeIndexChanged);
  if (changeIndex_ < 0 || changeIndex_ >= int(reel.size()))
    stopChanges();
  else
    playback_->seek(reel[size_t(changeIndex_)].lower);
}

void FilmModel::previousChange() {
  setChangeIndex(std::max(changeIndex_ - 1, 0));
  const auto reel = changeReel(watchedCut());
  if (changeIndex_ < int(reel.size())) playback_->seek(reel[size_t(changeIndex_)].lower);
}

void FilmModel::tickChanges() {
  if (!playingChanges_) return;
  const auto reel = changeReel(watchedCut());
  if (changeIndex_ < 0 || changeIndex_ >= int(reel.size())) return;
  if (playback_->position() >= reel[size_t(changeIndex_)].upper) nextChange();
}

void FilmModel::stopChanges() {
  setPlayingChanges(false);
  if (playback_->player()) playback_->player()->pause();
  playback_->setPlaying(false);
}

void FilmModel::openChangesReel(const std::optional<std::string>& noteID) {
  go(Room::cut, true);
  if (watchingCut_) endScreening(false);
  changes_->setReplyingNoteID(std::nullopt);
  setComparingNoteID(std::nullopt);
  const auto reel = changeReel(watchedCut());
  if (reel.empty()) return;
  changes_->setReelOpen(true);
  playChanges();
  if (!noteID) return;
  auto held = note(*noteID);
  const auto range = held ? answerRange(*held, std::nullopt) : std::nullopt;
  if (!range) return;
  // The first reel range sharing a point with the change.
  for (size_t i = 0; i < reel.size(); ++i)
    if (!(reel[i].upper < range->lower || range->upper < reel[i].lower)) {
      if (changeIndex_ != int(i)) setChangeIndex(int(i));
      playback_->seek(reel[i].lower);
      return;
    }
}

void FilmModel::closeReel() {
  const auto shown = playingAnswer();
  stopChanges();
  changes_->setReelOpen(false);
  // The director lands on the answer last shown.
  if (shown) setSelectedAnswerNoteID(shown->id);
}

// The undo steps of answers go on the stack only when the store took the
// change: undoing a failed accept must not take back an accept made earlier.
void FilmModel::acceptAnswer(const std::string& noteID) {
  if (runtime_) {
    const bool done = tryStore(*this, [&] { runtime_->store().turnovers().acceptAnswer(noteID); });
    refresh(true);
    if (!done) return;
  }
  registerUndo("Accept", [noteID](FilmModel& model) {
    if (!model.runtime_) return;
    tryStore(model, [&] { model.runtime_->store().turnovers().unacceptAnswer(noteID); });
    model.refresh(true);
  });
}

bool FilmModel::pickOption(const std::string& noteID, const std::string& label) {
  if (!runtime_) return false;
  std::optional<std::string> previousPick;
  std::optional<std::string> inCut;
  if (auto held = note(noteID))
    if (auto latest = held->latestAnswer()) {
      previousPick = latest->pick;
      inCut = latest->optionInCut();
    }
  if (!tryStore(*this, [&] { runtime_->store().turnovers().pickOption(noteID, label, true); })) {
    refresh(true);
    return false;
  }
  std::optional<std::pair<std::string, bool>> back;  // the label to put back, and whether to record it
  if (previousPick) {
    if (*previousPick != label) back = std::pair{*previousPick, true};
  } else if (inCut) {
    back = std::pair{*inCut, false};
  }
  if (back)
    registerUndo("Use " + label, [noteID, back = *back](FilmModel& model) {
      if (!model.runtime_) return;
      tryStore(model, [&] { model.runtime_->store().turnovers().pickOption(noteID, back.first, back.second); });
      model.refresh(true);
    });
  refresh(true);
  return true;
}

bool FilmModel::reopen(const std::string& noteID, const std::string& text) {
  const auto held = note(noteID);
  const std::optional<std::string> turnoverID = held ? held->turnoverID : std::nullopt;
  if (runtime_) {
    const bool done = tryStore(*this, [&] { runtime_->store().turnovers().reopenAnswer(noteID, text); });
    refresh(true);
    if (!done) return false;
  }
  registerUndo("Reply", [noteID, turnoverID](FilmModel& model) {
    if (!model.runtime_) return;
    tryStore(model, [&] { model.runtime_->store().turnovers().undoReopen(noteID, turnoverID); });
    model.refresh(true);
  });
  return true;
}

void FilmModel::takeNotesBack() {
  const auto turnover = openTurnover();
  if (!turnover) return;
  if (runs_->startsEditor() && runs_->run(turnover)) {
    runs_->takeTurnoverBack(*this);
    return;
  }
  if (!runtime_) return;
  tryStore(*this, [&] { runtime_->store().turnovers().cancelTurnover(turnover->id); });
  refresh(true);
}

}  // namespace korvessan
