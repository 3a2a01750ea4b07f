#pragma once

// Two diagnostic modes of the application. The popover probe opens and closes
// the editor popover of the sample film's window five times and prints what
// it looks like at fixed moments; the room probe times room switches. Each
// owns the process and ends it.

#include "core/prep/PrepDocuments.hpp"

#include <memory>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {
class FilmModel;
}

namespace korvessan::Probes {

[[noreturn]] void popover(const std::vector<std::string>& arguments);
[[noreturn]] void room(const std::vector<std::string>& arguments);

// "round %d  %-9s %6.0f ms".
std::string roundLine(int round, const std::string& room, double milliseconds);
// ROOM_PROBE_ROUNDS: a whole number with an optional sign, else 3.
long long rounds(const char* value);

// The room probe's film: the sample script over 279 rows, OK'd, and 13
// setups of 277 shots; or a script (and breakdown) read from JSON files,
// a file that doesn't read or decode counting as none.
AVScript probeScript();
Breakdown probeBreakdown(const AVScript& script);
struct ProbePrep {
  AVScript script;
  std::optional<Breakdown> breakdown;
};
ProbePrep probePrep(const char* scriptPath, const char* breakdownPath);
// The film the room probe switches: the prep rooms' "The Chat Box", with no
// takes, in the Dailies room, holding that script and breakdown.
std::unique_ptr<FilmModel> probeFilm(const char* scriptPath, const char* breakdownPath);

}  // namespace korvessan::Probes
