// Which answer the reel of changes shows under the playhead, and the kept
// cuts' history: the cut picked there, the cut before, the cut of a revision.

#include "app/models/FilmModel.hpp"

#include <algorithm>

namespace korvessan {

namespace {

struct Placed {
  ReviewComment note;
  SecondsRange range;
};

// Answers without a range drop out here, so the reel functions below do not see them. The stable
// sort keeps the list's order for changes that start together.
std::vector<Placed> placed(const FilmModel& model) {
  std::vector<Placed> out;
  for (auto& n : model.answers(model.watchedCut()))
    if (auto r = model.answerRange(n, std::nullopt)) out.push_back({std::move(n), *r});
  std::stable_sort(out.begin(), out.end(),
                   [](const Placed& a, const Placed& b) { return a.range.lower < b.range.lower; });
  return out;
}

// Touching counts as overlapping: 2 to 4 and 4 to 6 do.
bool overlaps(const SecondsRange& a, const SecondsRange& b) {
  return !(a.upper < b.lower || b.upper < a.lower);
}

}  // namespace

std::vector<ReviewComment> FilmModel::reelAnswers() const {
  std::vector<ReviewComment> out;
  for (auto& p : placed(*this)) out.push_back(std::move(p.note));
  return out;
}

// Tries the change under the playhead, then the nearest one within the passage in play. In a
// passage 4 to 12 with changes 5 to 7 and 9 to 10, a playhead at 4.5 gives the first, at 8 the
// second, and at 11 the second again.
std::optional<ReviewComment> FilmModel::playingAnswer() const {
  const auto reelAnswers = placed(*this);
  const double p = playback_->position();
  // Of overlapping changes under the playhead, the one that starts latest.
  for (auto it = reelAnswers.rbegin(); it != reelAnswers.rend(); ++it)
    if (it->range.lower <= p && p <= it->range.upper) return it->note;
  const auto reel = changeReel(watchedCut());
  std::optional<SecondsRange> inPlay;
  if (changes_->changeIndex() >= 0 && changes_->changeIndex() < int(reel.size()))
    inPlay = reel[size_t(changes_->changeIndex())];
  else
    for (const auto& r : reel)
      if (r.lower <= p && p <= r.upper) {
        inPlay = r;
        break;
      }
  if (!inPlay) return std::nullopt;
  // In the lead-in handle: the change ahead; in the tail: the one behind.
  for (const auto& a : reelAnswers)
    if (overlaps(a.range, *inPlay) && a.range.lower >= p) return a.note;
  for (auto it = reelAnswers.rbegin(); it != reelAnswers.rend(); ++it)
    if (overlaps(it->range, *inPlay)) return it->note;
  return std::nullopt;
}

// Being in a handle means lying outside each placed change, so this is also true when the cut has
// none.
bool FilmModel::inHandle() const {
  for (const auto& a : placed(*this))
    if (a.range.lower <= playback_->position() && playback_->position() <= a.range.upper) return false;
  return true;
}

void FilmModel::compareWholeCuts(const ReviewCut& cut) {
  if (room_ != Room::cut) go(Room::cut, false);
  changes_->setHistoryCutID(cut.id);
  // Clears the single-note comparison before the whole-cut one is switched on, so the two are not
  // set together.
  changes_->setComparingNoteID(std::nullopt);
  changes_->setComparingCuts(true);
}

// A picked id that matches no kept cut falls through to the watched cut, then to the last one in
// the list.
std::optional<ReviewCut> FilmModel::historyCut() const {
  if (const auto& id = changes_->historyCutID())
    for (const auto& c : cuts_)
      if (c.id == *id) return c;
  if (auto watched = watchedCut()) return watched;
  if (!cuts_.empty()) return cuts_.back();
  return std::nullopt;
}

// Searches from the back, so the result is the nearest earlier cut as long as cuts_ is in order of
// creation. The strict comparison keeps the cut itself out.
std::optional<ReviewCut> FilmModel::cutBefore(const std::optional<ReviewCut>& cut) const {
  if (!cut) return std::nullopt;
  for (auto it = cuts_.rbegin(); it != cuts_.rend(); ++it)
    if (it->createdAt < cut->createdAt) return *it;
  return std::nullopt;
}

// An answer made at the revision names its cut directly. Failing that, the last listed cut not
// above it is taken: with cuts at 4, 8 and 12, revision 10 gives the one at 8.
std::optional<ReviewCut> FilmModel::cutAtRevision(const std::optional<int64_t>& revision) const {
  if (!revision) return std::nullopt;
  for (const auto& n : notes_) {
    if (!n.answers) continue;
    auto made = std::find_if(n.answers->begin(), n.answers->end(),
                             [&](const NoteAnswer& a) { return a.revision == *revision; });
    if (made == n.answers->end()) continue;
    for (const auto& c : cuts_)
      if (c.id == made->cutID) return c;
    // The first note with a matching answer settles the search; if its cut is not kept, the
    // revision comparison below takes over.
    break;
  }
  for (auto it = cuts_.rbegin(); it != cuts_.rend(); ++it)
    if (it->editRevision <= *revision) return *it;
  return std::nullopt;
}

}  // namespace korvessan
