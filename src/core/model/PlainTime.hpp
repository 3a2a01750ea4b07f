#pragma once

#include <string>

namespace korvessan::PlainTime {

// A duration for people: "m:ss" below an hour, "h:mm:ss" up to 100 hours,
// seconds truncated; "–:––" for what cannot be shown.
std::string text(double seconds);

}  // namespace korvessan::PlainTime
