#pragma once

// The few takes a breakdown row shows for its shot: the first three filed,
// ordered by their codes as a file browser orders names, and how many more.

#include "core/directing/Dailies.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <string>
#include <vector>

namespace korvessan::TakesStrip {

struct Tile {
  std::string assetID;
  std::string code;  // empty when the take isn't logged
  bool circled = false;
  bool operator==(const Tile&) const = default;
};

struct Strip {
  bool dash = false;  // the shot isn't covered
  std::vector<Tile> tiles;
  int64_t more = 0;  // takes left out: "+N" when above 0
  bool operator==(const Strip&) const = default;
};

Strip make(const ShotCoverage& coverage, const Dailies& dailies);

}  // namespace korvessan::TakesStrip
