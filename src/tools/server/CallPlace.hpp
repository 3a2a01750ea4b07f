#pragma once

#include "core/KorvessanError.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace korvessan {

// How the place a call works at (a film) stands for the calls of this
// process that come to it.
enum class PlaceState {
  open,    // nothing there waits: calls go on
  waited,  // a call there waits on another (a program's lock, its open)
  unsure,  // the last wait there ended unmet: calls go on one at a time
};

// Where a call would wait on other calls of this process, and what it is
// told when, kept there, a wait begun since it was sent outlasts its limit.
struct CallPlace {
  std::string key;  // calls of one place go on in turn
  std::function<PlaceState()> state;
  KorvessanError whenHeld;
  std::chrono::milliseconds limit;  // from when the call was sent
  // Whether the call then goes on once that wait ends (it needs nothing of
  // what is waited for there to answer) rather than being told `whenHeld`.
  bool goesWhenLate = false;
};

}  // namespace korvessan
