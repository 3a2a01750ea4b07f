// Which answer the reel of changes shows under the playhead, and the kept
// cuts' history: the cut picked there, the cut before, the cut of a revision.

#include "app/models/FilmModel.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Keeps an answer together with its range, so sorting and searching need not work the range out
// again.
struct Placed {
  ReviewComment note;
  CutStretch range;
};

// The watched cut's answers that have a place in it, by start. The sort is stable, so answers
// starting together keep the order of the answers list.
std::vector<Placed> placed(const FilmModel& model) {
  std::vector<Placed> out;
  for (auto& n : model.queries().answers(model.queries().watchedCut()))
    if (auto r = model.changes().answerRange(n, std::nullopt)) out.push_back({std::move(n), *r});
  std::stable_sort(out.begin(), out.end(),
                   [](const Placed& a, const Placed& b) { return a.range.lower < b.range.lower; });
  return out;
}

// Ends count as inside, so 2 to 4 and 4 to 6 overlap, just as changeReel() merges stretches that
// only touch.
bool overlaps(const CutStretch& a, const CutStretch& b) {
  return !(a.upper < b.lower || b.upper < a.lower);
}

}  // namespace

std::vector<ReviewComment> FilmChanges::reelAnswers() const {
  std::vector<ReviewComment> out;
  for (auto& p : placed(film_)) out.push_back(std::move(p.note));
  return out;
}

// A change under the playhead wins. Failing that, the reel stretch in play is found and its
// nearest change chosen. Take changes at 10 to 12 and 15 to 16 in one stretch from 8 to 18:
// position 9 gives the first, 13 the second as the one ahead, and 17 the second as the one behind.
std::optional<ReviewComment> FilmChanges::playingAnswer() const {
  const auto reelAnswers = placed(film_);
  const double p = film_.playback().position();
  // Of overlapping changes under the playhead, the one that starts latest.
  for (auto it = reelAnswers.rbegin(); it != reelAnswers.rend(); ++it)
    if (it->range.lower <= p && p <= it->range.upper) return it->note;
  const auto reel = film_.changes().changeReel(film_.queries().watchedCut());
  std::optional<CutStretch> inPlay;
  // The index is checked against the reel as built now, since it may be negative or past the end.
  // Then the position alone picks the stretch.
  if (film_.changes().changeIndex() >= 0 && film_.changes().changeIndex() < int(reel.size()))
    inPlay = reel[size_t(film_.changes().changeIndex())];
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

// Tests only the changes, not the reel: it is also true far from any stretch, or when no answer
// has a place.
bool FilmChanges::inHandle() const {
  for (const auto& a : placed(film_))
    if (a.range.lower <= film_.playback().position() && film_.playback().position() <= a.range.upper) return false;
  return true;
}

void FilmChanges::compareWholeCuts(const ReviewCut& cut) {
  if (film_.room() != Room::cut) film_.rooms().go(Room::cut, false);
  film_.changes().setHistoryCutID(cut.id);
  film_.changes().setComparingNoteID(std::nullopt);
  film_.changes().setComparingCuts(true);
}

// A picked id that matches no kept cut falls through to the watched cut, then to the last kept
// one.
std::optional<ReviewCut> FilmHistory::historyCut() const {
  if (const auto& id = film_.changes().historyCutID())
    for (const auto& c : film_.cuts())
      if (c.id == *id) return c;
  if (auto watched = film_.queries().watchedCut()) return watched;
  if (!film_.cuts().empty()) return film_.cuts().back();
  return std::nullopt;
}

// Walks from the back and stops at the first cut made strictly earlier. That is the nearest one
// only while cuts() runs from oldest to newest.
std::optional<ReviewCut> FilmHistory::cutBefore(const std::optional<ReviewCut>& cut) const {
  if (!cut) return std::nullopt;
  for (auto it = film_.cuts().rbegin(); it != film_.cuts().rend(); ++it)
    if (it->createdAt < cut->createdAt) return *it;
  return std::nullopt;
}

// An answer that made this very revision names its cut directly. Otherwise the last cut at or
// below it is taken: with edit revisions 3, 7 and 12, revision 9 gives the cut at 7.
std::optional<ReviewCut> FilmHistory::cutAtRevision(const std::optional<int64_t>& revision) const {
  if (!revision) return std::nullopt;
  for (const auto& n : film_.notes()) {
    if (!n.answers) continue;
    auto made = std::find_if(n.answers->begin(), n.answers->end(),
                             [&](const NoteAnswer& a) { return a.revision == *revision; });
    if (made == n.answers->end()) continue;
    for (const auto& c : film_.cuts())
      if (c.id == made->cutID) return c;
    // The first note with a matching answer settles the search. If its cut is not among the kept
    // ones, the fallback below decides.
    break;
  }
  for (auto it = film_.cuts().rbegin(); it != film_.cuts().rend(); ++it)
    if (it->editRevision <= *revision) return *it;
  return std::nullopt;
}

}  // namespace korvessan
