#pragma once

#include <cstdint>
#include <string>

namespace korvessan {

// What an agent restarted after a silence is told: how long it said nothing
// and the last step it took.
std::string restartNote(const std::string& step, int64_t minutes);

}  // namespace korvessan
