#pragma once

// Moved footage: the takes whose file can't be reached and pointing them at
// new files.

#include "core/store/ProjectStore.hpp"
#include "core/store/Relink.hpp"

#include <string>
#include <vector>

namespace korvessan {

class MovedFootageStore {
public:
  explicit MovedFootageStore(ProjectStore& store) : store_(store) {}

  // The takes of the current film whose file can't be reached, in film order.
  std::vector<MediaAsset> missingAssets();
  // Points the named takes at new files in one commit.
  Project relink(const std::vector<AssetRelink>& relinks, const std::string& key);
  // Puts a copy of a take's file that plays from any frame in its place,
  // keeping where it came from.
  Project useSeekableCopy(const AssetRelink& relink, const std::string& key);

private:
  ProjectStore& store_;
};

inline MovedFootageStore ProjectStore::movedFootage() {
  return MovedFootageStore(*this);
}

}  // namespace korvessan
