#pragma once

// What a video study reads in a frame of a reference video.

#include "media/index/ScreenReader.hpp"
#include "media/vision/Vision.hpp"

#include <vector>

namespace korvessan::VideoStudying {

// The picture's lines of text recognised with a confidence of at least 0.5,
// cleaned, in the order the recogniser gives them. Blocking: runs on the
// calling thread's recogniser (a vision thread's). Throws "analysis_failed".
std::vector<ScreenReader::Read> text(const vision::Picture& picture);

}  // namespace korvessan::VideoStudying
