/*
 * Sleeps for a duration that the current call's cancellation can cut short.
 */
#include "tools/runtime/CancellableSleep.hpp"

#include "tools/runtime/CallContext.hpp"

#include <condition_variable>
#include <mutex>

namespace korvessan {

void cancellableSleep(std::chrono::nanoseconds duration) {
  std::stop_token stop = CallContext::current().stop;
  checkCancellation();
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // The predicate stays false, so a spurious wake cannot end the sleep.
  wake.wait_for(lock, stop, duration, [] { return false; });
  checkCancellation();
}

}  // namespace korvessan
