#pragma once

#include <mutex>
#include <stop_token>

namespace korvessan {

// Settles the race between a call's commit and its time limit. A tool enters
// the gate just before it writes: a call stopped before that point is
// cancelled and writes nothing; once inside, the call can no longer be
// stopped, so the limit must wait for its answer, and a commit that landed is
// answered as the success it is.
class CommitGate {
public:
  // Throws CancellationError when the call was stopped (by the gate or its
  // token) before it got here; otherwise the call is committing from now on.
  void enter(const std::stop_token& stop);
  // The limit's question: true when the call is now stopped (it had not
  // entered), false when it is committing or committed and must be awaited.
  bool stop();
  bool committing() const;

private:
  mutable std::mutex mutex_;
  bool stopped_ = false;
  bool entered_ = false;
};

}  // namespace korvessan
