#pragma once

// Times of the cut as timecode text at the cut's frame rate.

#include <string>

namespace korvessan::CutTimecode {

// "mm:ss:ff" under an hour, "h:mm:ss:ff" from an hour on. Frames are counted
// at the exact rate and shown against the rate rounded to whole frames.
// Negative and non-finite inputs count as frame 0; counts are held below
// 9e15 frames.
std::string string(double seconds, double rate);
// As `string`, with the leading zero of an eight-character text dropped.
std::string length(double seconds, double rate);
// "24", "29.97", "23.976".
std::string rate(double fps);

}  // namespace korvessan::CutTimecode
