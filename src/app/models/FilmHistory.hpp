#pragma once

// The kept cuts' history as the changes and cut rooms read it: the cut the
// history shows, the cut before another or at a revision, where a note's
// change sits in them, and the texts that tell an answer. Owned by the film
// model and reached as `film.history()`; it keeps no state of its own. No cut
// means the watched cut throughout.

#include "app/models/FilmValues.hpp"
#include "core/directing/Dailies.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Sequence.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

class FilmHistory {
public:
  explicit FilmHistory(FilmModel& film) : film_(film) {}

  // --- The kept cuts (FilmChangesReelCuts.cpp) -----------------------------

  std::optional<ReviewCut> historyCut() const;
  // The latest kept cut made strictly earlier.
  std::optional<ReviewCut> cutBefore(const std::optional<ReviewCut>& cut) const;
  std::optional<ReviewCut> cutAtRevision(const std::optional<int64_t>& revision) const;

  // --- Cuts at a revision and the texts of answers (FilmHistoryTexts.cpp) ---

  std::optional<Sequence> cutSequence(const std::optional<ReviewCut>& cut) const;
  std::optional<double> cutDuration(const std::optional<ReviewCut>& cut) const;
  std::string deltaText(const ReviewComment& note, const std::optional<ReviewCut>& cut, bool picked) const;
  std::string doneLabel(const ReviewComment& note) const;
  std::string kindLabel(const ReviewComment& note) const;
  // The reply asking to put the change back the way the cut before
  // `historyCut` (or before the given cut) had it.
  std::string revertText(const ReviewComment& note) const;
  std::string revertText(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  // Why the note's change in the cut cannot be reverted now (FilmHistoryRevert.cpp).
  std::optional<std::string> revertBlocker(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  std::optional<DailiesScene> lockedScene(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;

  // --- Where a change sits in the kept cuts (FilmHistory.cpp) ---------------

  // "In Cut 4 1:02–1:10, was 0:58–1:06 in Cut 3", or its first half.
  std::optional<std::string> changePlace(const ReviewComment& note, const std::optional<ReviewCut>& cut) const;
  // The stretch of the cut before that the note's changed stretch came from.
  std::optional<CutStretch> wasRange(const ReviewComment& note, const ReviewCut& cut) const;
  // A moment of one sequence found in another by its take and source moment.
  static std::optional<double> mapTime(double seconds, const Sequence& from, const Sequence& to);
  // "Answered 3 notes · 4:12 · −9 s", "From 12 circles · 5:03".
  std::string cutSummary(const ReviewCut& cut) const;

private:
  FilmModel& film_;
};

}  // namespace korvessan
