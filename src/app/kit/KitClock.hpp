#pragma once

#include <optional>

namespace korvessan::KitClock {

// Seconds since 1 January 2001 UTC: the one clock every time-driven drawing
// of the kit reads, so that the snapshot runner can pin it.
double now();
// The same moment in seconds since 1970, as the store writes its records'
// times: what an elapsed time against a job or an event is read on.
double unixNow();
void pin(std::optional<double> seconds);
bool pinned();

}  // namespace korvessan::KitClock
