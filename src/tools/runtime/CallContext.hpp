#pragma once

#include "core/db/DatabaseQueue.hpp"
#include "core/store/EditorRun.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace korvessan {

class CommitGate;

// What travels with one tool call through everything it runs on its thread:
// the editor job the server serves, whether a script's calls are running,
// and the call's cancellation. Bound with a CallScope around the call; work the
// call hands to another thread takes `current()` along and binds it there.
struct CallContext {
  std::optional<EditorJob> job;
  bool scriptRunning = false;
  std::stop_token stop;
  // Set by the time limit around one call; absent outside a limited call.
  std::shared_ptr<CommitGate> commit;
  // When the client sent the call, for the waits counted from then; absent
  // for a call made from inside the program.
  std::optional<std::chrono::steady_clock::time_point> sent;
  // What the call's waits on others are told to: the pool it runs on, which
  // lends its place while it waits.
  std::shared_ptr<WaitListener> waits;
  // For a call that works at a film: when its waits there end, the store's
  // limit from when its client sent it; for the calls of a script, that of
  // the script's own call.
  std::optional<std::chrono::steady_clock::time_point> waitsEnd;

  bool cancelled() const { return stop.stop_requested(); }

  // The context bound on this thread; an empty one outside any call.
  static const CallContext& current();
};

// Binds a context on this thread for its lifetime, then puts the previous
// one back. Its cancellation gives up the thread's waits on other programs'
// locks of a film too.
class CallScope {
public:
  explicit CallScope(CallContext context);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

private:
  CallContext context_;
  const CallContext* saved_;
  DatabaseQueue::GivesUpWhen waits_;
  DatabaseQueue::TellsWaits told_;
};

// Thrown where a call notices it was cancelled; never shown as a tool's own failure.
class CancellationError : public std::exception {
public:
  const char* what() const noexcept override { return "The call was cancelled."; }
};

// Throws CancellationError when the current call has been cancelled.
void checkCancellation();

}  // namespace korvessan
