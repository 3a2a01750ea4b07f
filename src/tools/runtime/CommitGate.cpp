/*
 * Under one mutex, whichever of enter and stop comes first settles whether the call commits.
 */
#include "tools/runtime/CommitGate.hpp"

#include "tools/runtime/CallContext.hpp"

namespace korvessan {

void CommitGate::enter(const std::stop_token& stop) {
  std::lock_guard lock(mutex_);
  // Entering again passes, even after the token's stop.
  if (entered_) return;
  if (stopped_ || stop.stop_requested()) throw CancellationError();
  entered_ = true;
}

bool CommitGate::stop() {
  std::lock_guard lock(mutex_);
  if (entered_) return false;
  stopped_ = true;
  return true;
}

bool CommitGate::committing() const {
  std::lock_guard lock(mutex_);
  return entered_;
}

}  // namespace korvessan
