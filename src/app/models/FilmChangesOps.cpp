// What the menus ask of the changes view: the kept cuts' popover and the
// answers.
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include <algorithm>

namespace korvessan {

void FilmChanges::showCutHistory() {
  // The history lists kept cuts: with none there is nothing to show.
  if (film_.cuts().empty()) return;
  if (film_.changes().reelOpen()) film_.changes().closeReel();
  if (film_.screenings().watchingCut()) film_.screenings().endScreening(false);
  film_.rooms().go(Room::cut, false);
  film_.changes().setCutsOpen(true);
}

// The menus name answers by id; the changes view's own forms do the work.
void FilmChanges::selectAnswer(const std::string& noteID, bool cue) {
  if (auto n = film_.queries().note(noteID)) selectAnswer(*n, cue);
}

void FilmVerdicts::replyToAnswer(const std::string& noteID) {
  replyToAnswer(std::optional<std::string>(noteID));
}

}  // namespace korvessan
