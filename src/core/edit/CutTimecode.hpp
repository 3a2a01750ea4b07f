#pragma once

// Times of the cut as timecode text at the cut's frame rate, for the
// sentences edit operations write.

#include <string>

namespace korvessan::CutTimecode {

// "mm:ss:ff" below an hour, "h:mm:ss:ff" from an hour on. Frames are counted
// at the exact rate and shown against the rate rounded to whole frames.
std::string string(double seconds, double rate);

}  // namespace korvessan::CutTimecode
