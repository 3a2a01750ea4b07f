#pragma once

// The editor's logging of the dailies and filing takes as their folders say.

#include "core/directing/Dailies.hpp"
#include "core/directing/FootageFolders.hpp"
#include "core/store/ProjectStore.hpp"

#include <map>
#include <string>

namespace korvessan {

class TakeFilingStore {
public:
  explicit TakeFilingStore(ProjectStore& store) : store_(store) {}

  // Merges the editor's logging, keeping what the director decided.
  Dailies logDailies(const Dailies& input);
  // Files takes into scenes and setups as their folders say, by asset id.
  Dailies fileTakes(const std::map<std::string, FootagePlace>& places);

private:
  ProjectStore& store_;
};

inline TakeFilingStore ProjectStore::takeFiling() {
  return TakeFilingStore(*this);
}

}  // namespace korvessan
