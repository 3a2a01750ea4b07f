// What the film window asks of the film model on each move of the playhead.
#include "app/models/FilmModel.hpp"

namespace korvessan {

void FilmModel::tickChanges() {
  if (!playingChanges_) return;
  const auto reel = changeReel(watchedCut());
  if (changeIndex_ < 0 || changeIndex_ >= int(reel.size())) {
    stopChanges();
    return;
  }
  if (position_ < reel[std::size_t(changeIndex_)].upper) return;
  const int next = changeIndex_ + 1;
  if (next >= int(reel.size())) {
    stopChanges();
    return;
  }
  setChangeIndex(next);
  seek(reel[std::size_t(next)].lower);
}

}  // namespace korvessan
