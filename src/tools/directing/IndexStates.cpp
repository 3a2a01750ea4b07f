// What the directing tools read of the footage index: each take's look state.

#include "core/index/IndexRecords.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/Project.hpp"
#include "core/store/JobStore.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/directing/FootageLooks.hpp"

namespace korvessan {

void DirectingTools::autoIndexIfNeeded() {
  // The look-at-footage job is not part of this copy of Korvessan, so there
  // is never one to start; its absence is no failure of the calling tool.
}

std::map<std::string, IndexState> DirectingTools::indexStates() {
  auto looks = FootageLooks::storedLooks(store());
  bool live = false;
  for (const auto& job : store().jobs().jobs())
    if (job.kind == "index" && !job.isTerminal()) live = true;
  Project film = store().read(std::nullopt);
  std::map<std::string, IndexState> states;
  for (const auto& asset : film.footage(store().url())) {
    if (asset.isImage) continue;
    auto look = looks.find(asset.id);
    IndexState state = live ? IndexState::looking : IndexState::waiting;
    if (look != looks.end() && look->second.fingerprint == TakeIndex::fingerprintOf(asset) &&
        look->second.state != IndexState::looking)
      state = look->second.state;
    states[asset.id] = state;
  }
  return states;
}

}  // namespace korvessan
