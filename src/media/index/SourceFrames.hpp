#pragma once

// Still frames of a take for the picture analysis: upright as shown, scaled
// to fit, read exactly (an exact frame meets every tolerance a caller asks).

#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <stop_token>
#include <vector>

namespace korvessan::SourceFrames {

// One picture per asked time, in the order asked (a time asked twice gives
// the same picture, read once). Times are clamped into the take, to its last
// frame at most. Throws "frame_unreadable", "cancelled", and the file
// check's errors ("source_changed") as they come.
std::vector<vision::Picture> images(const MediaAsset& take, const std::vector<double>& times, int maxDimension,
                                    double tolerance, std::stop_token stop = {});

// The exact frame at `time`.
vision::Picture image(const MediaAsset& take, double time, int maxDimension, std::stop_token stop = {});

// The picture with its longer side at most `maxDimension`; a small enough one unchanged.
vision::Picture scaled(const vision::Picture& picture, int maxDimension);

}  // namespace korvessan::SourceFrames
