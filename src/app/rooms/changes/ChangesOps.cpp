// What the menus ask of the changes view: the kept cuts' popover and the
// answers.
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"

#include <algorithm>

namespace korvessan {

void FilmModel::showCutHistory() {
  if (watchingCut_) endScreening(false);
  go(Room::cut, false);
  changes_->setCutsOpen(true);
}

void FilmModel::selectAnswer(const std::string& noteID, bool cue) {
  setSelectedAnswerNoteID(noteID);
  if (!cue) return;
  auto n = note(noteID);
  if (!n) return;
  if (player_) player_->pause();
  setPlaying(false);
  // The start of the note's change, less the handle.
  std::optional<double> start;
  for (const auto& r : changedRanges(watchedCut()))
    if (auto t = noteTime(*n); t && r.lower <= *t && *t <= r.upper) start = r.lower;
  if (!start) start = noteTime(*n);
  if (start) seek(std::max(0.0, *start - handleSeconds()));
}

void FilmModel::replyToAnswer(const std::string& noteID) {
  go(Room::cut, false);
  setNotesTab(NotesTab::sheet);
  selectAnswer(noteID, false);
  // The reply composer comes with the changes view; the answer is selected.
}

}  // namespace korvessan
