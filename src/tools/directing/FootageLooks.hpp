#pragma once

// What the directing tools read of the footage index: the watched stretches
// of the cut and each take's stored look.

#include "core/index/IndexState.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;
struct MediaAsset;

// A stretch of the cut the director or the editor watched.
struct WatchedRange {
  int64_t revision = 0;  // the cut's revision when watched
  double start = 0;
  double end = 0;
  double at = 0;
};

namespace FootageLooks {

// The stretches recorded at or after `since` (seconds since 1970), in order.
std::vector<WatchedRange> watchedRanges(ProjectStore& store, double since);

// The stored look of each take: its state and fingerprint (TakeIndex::fingerprintOf), by asset id.
struct StoredLook {
  IndexState state = IndexState::waiting;
  std::string fingerprint;
};
std::map<std::string, StoredLook> storedLooks(ProjectStore& store);

}  // namespace FootageLooks
}  // namespace korvessan
