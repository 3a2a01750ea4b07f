#pragma once

// The film's script and shot breakdown: one directing value each, under
// "script" and "breakdown".

#include "core/prep/PrepDocuments.hpp"
#include "core/store/ProjectStore.hpp"

#include <map>
#include <optional>
#include <string>

namespace korvessan {

class PrepStore {
public:
  explicit PrepStore(ProjectStore& store) : store_(store) {}

  // Nothing while the film has none; a stored value that no longer reads
  // throws rather than passing for none.
  std::optional<AVScript> script();
  std::optional<Breakdown> breakdown();
  // Files takes under the approved breakdown's shots by their slates: asset
  // id to shot id of what it filed now. Filing by slate is not built yet and
  // answers "prep_unavailable".
  std::map<std::string, std::string> fileBySlate();

private:
  ProjectStore& store_;
};

inline PrepStore ProjectStore::prep() {
  return PrepStore(*this);
}

}  // namespace korvessan
