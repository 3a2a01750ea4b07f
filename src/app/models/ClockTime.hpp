#pragma once

// The time of day the sheets and the editor's notices give a turnover or a run.

#include <string>

namespace korvessan {

// A time in seconds since 1970 as the local "HH:mm".
std::string clockTime(double seconds);

}  // namespace korvessan
