/*
 * Holds two flags that are raised and never lowered, and ends the process through a signal's
 * default action.
 */
#include "core/support/ProcessEnding.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace korvessan::ProcessEnding {

namespace {
// Lock-free, so raising them is safe in a signal handler.
std::atomic<bool> endingBegun{false};
std::atomic<bool> endingWaitsGivenUp{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void begin() noexcept {
  // Raised first, so whoever sees begun() true also sees waitsGivenUp() true.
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

void endBySignal(int signal) noexcept {
  ::signal(signal, SIG_DFL);
  // A signal blocked in this thread would only stay pending after raise; should raise return, 15
  // gives exit status 143.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace korvessan::ProcessEnding
