#pragma once

#include <string_view>

namespace korvessan::text {

// The order a file browser shows names in: runs of digits by their value
// ("clip 9" before "clip 10") and letters without regard to case. Negative,
// zero or positive as `a` sorts before, with or after `b`.
int standardCompare(std::string_view a, std::string_view b);

}  // namespace korvessan::text
