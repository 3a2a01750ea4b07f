#pragma once

// FFTW's planner is not thread-safe, while executing a finished plan is:
// every plan the program makes is made under this one lock, whichever part
// of the program makes it.

#include <mutex>

namespace korvessan {

inline std::mutex& fftwPlanLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace korvessan
