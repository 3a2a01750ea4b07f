/*
 * Decides by rule alone what stands for a shot: choose tests its cases in order and returns at the
 * first that holds, leaving boardFor to name a board when none does.
 */
#include "app/rooms/breakdown/ShotPicture.hpp"

namespace korvessan::ShotPicture {

BoardKind boardFor(const BreakdownShot& shot) {
  if (shot.board) return *shot.board;
  switch (shot.source) {
    case ShotSource::screen:
      return BoardKind::screen;
    case ShotSource::make:
      return BoardKind::made;
    default:
      return BoardKind::medium;
  }
}

Choice choose(const BreakdownShot& shot, const ShotCoverage& coverage) {
  // The coverage's own order, not the takes strip's.
  if (coverage.kind == ShotCoverage::Case::got && !coverage.got.empty())
    return {Choice::Shows::take, coverage.got.front(), BoardKind::medium, std::nullopt};
  // Tested before needsFootage, so a sound-only shot that waits for footage shows its sound tile
  // and no drop target.
  if (shot.source == ShotSource::sound) return {Choice::Shows::sound, {}, BoardKind::medium, std::nullopt};
  if (coverage.kind == ShotCoverage::Case::needsFootage)
    return {Choice::Shows::drop, {}, BoardKind::medium, std::nullopt};
  return {Choice::Shows::board, {}, boardFor(shot), shot.move};
}

}  // namespace korvessan::ShotPicture
