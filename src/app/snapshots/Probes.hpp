#pragma once

// Two diagnostic modes of the application. The popover probe opens and closes
// the editor popover of the sample film's window five times and prints what
// it looks like at fixed moments; the room probe times room switches. Each
// owns the process and ends it.

#include <string>
#include <vector>

namespace korvessan::Probes {

[[noreturn]] void popover(const std::vector<std::string>& arguments);
[[noreturn]] void room(const std::vector<std::string>& arguments);

// "round %d  %-9s %6.0f ms".
std::string roundLine(int round, const std::string& room, double milliseconds);
// ROOM_PROBE_ROUNDS: a whole number with an optional sign, else 3.
long long rounds(const char* value);

}  // namespace korvessan::Probes
