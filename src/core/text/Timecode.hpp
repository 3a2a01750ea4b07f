#pragma once

#include <string>

namespace korvessan::Timecode {

// "m:ss" under an hour, "h:mm:ss" from an hour on, to the nearest second;
// a negative time counts as 0; not finite or 100 hours or more, "–:––".
std::string duration(double seconds);

}  // namespace korvessan::Timecode
