#pragma once

// The error of a frame that didn't come back within the frame limit, shared
// by single frames and exports.

#include "core/KorvessanError.hpp"
#include "core/model/MediaTime.hpp"

namespace korvessan::SequenceRenderer {

// "frame_stuck" for the frame at `time` that didn't come back within `limit`
// seconds: the sentence that points to what is on that frame. Logs the line.
KorvessanError frameStuck(const MediaTime& time, double limit);

}  // namespace korvessan::SequenceRenderer
