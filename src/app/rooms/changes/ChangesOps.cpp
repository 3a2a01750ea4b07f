// What the menus ask of the changes view: the kept cuts' popover and the
// answers.
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include <algorithm>

namespace korvessan {

void FilmModel::showCutHistory() {
  // The history lists kept cuts: with none there is nothing to show.
  if (cuts_.empty()) return;
  if (changes_->reelOpen()) changes_->closeReel();
  if (screenings_->watchingCut()) screenings_->endScreening(false);
  go(Room::cut, false);
  changes_->setCutsOpen(true);
}

// The menus name answers by id; the changes view's own forms do the work.
void FilmModel::selectAnswer(const std::string& noteID, bool cue) {
  if (auto n = note(noteID)) selectAnswer(*n, cue);
}

void FilmModel::replyToAnswer(const std::string& noteID) {
  replyToAnswer(std::optional<std::string>(noteID));
}

}  // namespace korvessan
