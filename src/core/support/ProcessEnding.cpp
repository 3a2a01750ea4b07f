#include "core/support/ProcessEnding.hpp"

#include <atomic>

namespace korvessan::ProcessEnding {

namespace {
// Lock-free, so raising them is safe in a signal handler.
std::atomic<bool> endingBegun{false};
std::atomic<bool> endingWaitsGivenUp{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void begin() noexcept {
  endingWaitsGivenUp.store(true);
  endingBegun.store(true);
}

bool begun() noexcept {
  return endingBegun.load();
}

void stopWaiting() noexcept {
  endingWaitsGivenUp.store(true);
}

bool waitsGivenUp() noexcept {
  return endingWaitsGivenUp.load();
}

}  // namespace korvessan::ProcessEnding
