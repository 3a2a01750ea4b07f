/*
 * Keeps the first takes of the coverage, looks each up in the dailies for its code and circle, and
 * sorts only what was kept.
 */
#include "app/rooms/breakdown/TakesStrip.hpp"

#include "core/text/StandardOrder.hpp"

#include <algorithm>

namespace korvessan::TakesStrip {

Strip make(const ShotCoverage& coverage, const Dailies& dailies) {
  Strip strip;
  if (coverage.kind != ShotCoverage::Case::got) {
    strip.dash = true;
    return strip;
  }
  // The first three in the coverage's order, whatever comes after them.
  const std::size_t kept = std::min<std::size_t>(coverage.got.size(), 3);
  for (std::size_t i = 0; i < kept; ++i) {
    Tile tile{coverage.got[i], {}, false};
    if (auto it = dailies.takes.find(tile.assetID); it != dailies.takes.end()) {
      tile.code = it->second.code.value_or("");
      tile.circled = it->second.circled;
    }
    strip.tiles.push_back(std::move(tile));
  }
  // Sorting after the cut lets the codes order the tiles without deciding which takes appear;
  // unlogged takes, with empty codes, keep their coverage order among themselves.
  std::stable_sort(strip.tiles.begin(), strip.tiles.end(),
                   [](const Tile& a, const Tile& b) { return text::standardCompare(a.code, b.code) < 0; });
  strip.more = int64_t(coverage.got.size() - kept);
  return strip;
}

}  // namespace korvessan::TakesStrip
