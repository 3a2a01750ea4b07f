/*
 * Reads the footage index for the directing tools through the index store, passing watched ranges
 * on unchanged and cutting take records down to state and fingerprint.
 */
#include "tools/directing/FootageLooks.hpp"

#include "core/store/IndexStore.hpp"

namespace korvessan::FootageLooks {

std::vector<WatchedRange> watchedRanges(ProjectStore& store, double since) {
  return store.index().watchedRanges(since);
}

std::map<std::string, StoredLook> storedLooks(ProjectStore& store) {
  std::map<std::string, StoredLook> looks;
  for (auto& [id, record] : store.index().indexTakes()) looks[id] = {record.state, std::move(record.fingerprint)};
  return looks;
}

}  // namespace korvessan::FootageLooks
