#pragma once

#include <string>
#include <string_view>

namespace korvessan {

// A prefix, "-" and a new random UUID in lower case ("job-3f2a…").
std::string newID(std::string_view prefix);
// A new random UUID in upper case, alone.
std::string newUpperUUID();

}  // namespace korvessan
