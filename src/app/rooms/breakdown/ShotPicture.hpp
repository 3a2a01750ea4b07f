#pragma once

// What stands for a planned shot: its first take once one is in, a sound tile
// for a shot that is sound only, a drop target while it waits for footage the
// director has, else its board.

#include "core/prep/PrepDocuments.hpp"

#include <optional>
#include <string>

namespace korvessan::ShotPicture {

struct Choice {
  enum class Shows { take, sound, drop, board };
  Shows shows = Shows::board;
  std::string assetID;                  // take: the first id of the coverage
  BoardKind board = BoardKind::medium;  // board
  std::optional<ShotMove> move;         // board
  bool operator==(const Choice&) const = default;
};

Choice choose(const BreakdownShot& shot, const ShotCoverage& coverage);

// The board a shot without one of its own gets from its source.
BoardKind boardFor(const BreakdownShot& shot);

}  // namespace korvessan::ShotPicture
