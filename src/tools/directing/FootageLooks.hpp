#pragma once

// What the directing tools read of the footage index: the watched stretches
// of the cut and each take's stored look, both through the index store.

#include "core/index/IndexRecords.hpp"

#include <map>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

namespace FootageLooks {

// The stretches recorded at or after `since` (seconds since 1970), in order.
std::vector<WatchedRange> watchedRanges(ProjectStore& store, double since);

// The stored look of each take: its state and fingerprint (TakeIndex::fingerprintOf), by asset id.
struct StoredLook {
  IndexState state = IndexState::waiting;
  std::string fingerprint;
};
// A take record that doesn't read fails the whole reading.
std::map<std::string, StoredLook> storedLooks(ProjectStore& store);

}  // namespace FootageLooks
}  // namespace korvessan
