// What the directing tools read of the footage index: each take's look state,
// through the index job of the film's runtime.

#include "tools/directing/DirectingTools.hpp"
#include "tools/index/IndexJobs.hpp"

namespace korvessan {

void DirectingTools::autoIndexIfNeeded() {
  IndexJob::autoIndexIfNeeded(runtime_);
}

std::map<std::string, IndexState> DirectingTools::indexStates() {
  return IndexJob::indexStates(runtime_);
}

}  // namespace korvessan
