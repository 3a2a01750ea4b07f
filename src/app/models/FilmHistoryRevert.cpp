// Why an answer's change cannot be put back in a cut, and the locked scene
// the change falls in.

#include "app/models/FilmModel.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

// Finds the first thing that keeps an answer's change in a cut from being put back, or nothing
// when the way is open. revertBlocker asks in a fixed order, so a locked picture is told before a
// locked scene. lockedScene finds that scene from the clips under the changed stretch, and turns
// to the note's own scene only when the stretch or the sequence can't be had.
std::optional<std::string> FilmHistory::revertBlocker(const ReviewComment& note,
                                                      const std::optional<ReviewCut>& cut) const {
  if (!cut) return "No cut";
  if (film_.directing().pictureLocked) return "Unlock picture to revert";
  if (auto locked = lockedScene(note, cut)) return "Unlock " + locked->label() + " to revert";
  const auto latest = note.latestAnswer();
  if (!latest || latest->cutID != cut->id) return "A later cut changed this again";
  if (film_.changes().status(note, cut) == AnswerStatus::reopened) return "This note is already reopened";
  return std::nullopt;
}

std::optional<DailiesScene> FilmHistory::lockedScene(const ReviewComment& note,
                                                     const std::optional<ReviewCut>& cut) const {
  const auto range = cut ? film_.changes().answerRange(note, cut) : std::nullopt;
  const auto sequence = range ? cutSequence(cut) : std::nullopt;
  if (range && sequence) {
    const double lo = range->lower;
    // A change of no length still covers a hundredth of a second.
    const double searchEnd = std::max(range->upper, lo + 0.01);
    const int64_t layer = sequence->storyLayer();
    for (const auto& clip : sequence->clips) {
      if (clip.kind != ClipKind::video || clip.layer != layer) continue;
      if (!clip.start.isValid() || !clip.end().isValid()) continue;
      // Clips that only touch the stretch don't count: for 4.0 to 6.0, one ending at 4.0 or
      // starting at 6.0 is passed over.
      if (!(clip.end().seconds() > lo && clip.start.seconds() < searchEnd)) continue;
      const auto* filed = film_.dailies().scene(clip.assetID);
      if (filed && filed->locked) return *filed;
    }
    // Once the clips could be searched their result stands, even if the note names a locked scene.
    return std::nullopt;
  }
  if (note.sceneID)
    if (auto named = film_.queries().scene(note.sceneID); named && named->locked) return named;
  return std::nullopt;
}

}  // namespace korvessan
