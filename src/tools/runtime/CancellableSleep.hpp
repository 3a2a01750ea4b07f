#pragma once

#include <chrono>

namespace korvessan {

// Sleeps on the monotonic clock for the current call, waking at once and
// throwing CancellationError when the call is cancelled meanwhile.
void cancellableSleep(std::chrono::nanoseconds duration);

}  // namespace korvessan
