#pragma once

// Work a stop does not wait for: a picture the text recogniser is still
// laying out looks at no stop, for up to a minute. Such work holds all it
// touches itself (shared, never borrowed from its caller), so it may outlive
// the call that began it; what it can still meet is the process's own ending,
// whose destructors would free the libraries' state under it. Each piece is
// counted here while it runs, and an ending that runs destructors first waits
// for the count, with a bound; past the bound it ends without them. The
// programs themselves end without destructors (quick_exit, _exit).

#include <chrono>
#include <cstddef>

namespace korvessan {

class UnwaitedWork {
public:
  // Counts one piece from now until it is destroyed. Once the ending has
  // begun to wait, nothing new begins: "program_ending".
  UnwaitedWork();
  ~UnwaitedWork();
  UnwaitedWork(const UnwaitedWork&) = delete;
  UnwaitedWork& operator=(const UnwaitedWork&) = delete;

  // The pieces under way now.
  static size_t underWay() noexcept;
  // Waits up to `bound` for every piece under way to end; true when none is left.
  static bool waitForNone(std::chrono::milliseconds bound) noexcept;
  // For an ending about to run the process's destructors: refuses new pieces
  // from now on, then waits as `waitForNone` does. False means some still
  // run, and the process must end without its destructors.
  static bool endAll(std::chrono::milliseconds bound) noexcept;
};

}  // namespace korvessan
