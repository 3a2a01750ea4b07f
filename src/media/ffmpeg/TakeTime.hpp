#pragma once

// How a take's streams are named and timed everywhere: a stream's track id,
// and where the take's own time 0 lies. The decoded sound, the sync curves
// and the picture all count from the same origin, so a position in one is a
// position in the others.

#include <cstdint>

extern "C" {
struct AVFormatContext;
struct AVStream;
}

namespace korvessan::taketime {

// The container's track id where it has one, else the stream's position + 1.
int32_t trackID(const AVStream* stream);

// Seconds of the take at a timestamp of `stream` (its own time base),
// counted from the container's start time. NaN for a missing timestamp.
double seconds(const AVFormatContext* context, const AVStream* stream, int64_t timestamp);

}  // namespace korvessan::taketime
