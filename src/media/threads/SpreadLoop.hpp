#pragma once

// One loop's parts spread over the calling thread and a few threads of a
// pool. A helper the pool can't start leaves its parts to the others, so a
// loop under a limit on the user's threads draws with fewer threads rather
// than failing or waiting for one that isn't there; and the pool's threads
// end once idle, so a loop holds its threads no longer than its work.

#include "media/threads/OwnThreads.hpp"

#include <cstddef>
#include <functional>

namespace korvessan {

// Runs part(worker, k) for every k in [0, parts), on the caller (worker 0)
// and on at most `helpers` threads of `pool` (workers 1 and up); returns
// once every part has run, then rethrows the first failure of any. A helper
// that starts after the parts are all taken takes none and touches nothing
// of the caller's.
void spreadLoop(OwnThreads& pool, size_t helpers, int parts, const std::function<void(int worker, int part)>& part);

}  // namespace korvessan
