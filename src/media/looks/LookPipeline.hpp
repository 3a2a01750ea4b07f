#pragma once

// A film look drawn on a picture: its LUT at its strength. Look filters are
// not drawn by this copy yet; a look that has any is refused.

#include "core/model/LookContext.hpp"
#include "media/render/gl/Filters.hpp"

#include <cstdint>

namespace korvessan::LookPipeline {

// The picture unchanged for an empty look; a LUT that can't be read skips
// the look. Throws "render_unavailable" when the look has active filters.
GLImage apply(const LookSettings& settings, Filters& filters, const GLImage& picture, int64_t frameIndex);

// The look's LUT as a dense cube in Rec. 709 values (33 points for 1D tables
// and for domains other than 0 to 1); none when it can't be read.
std::optional<std::pair<int, std::vector<float>>> cubeOf(const std::string& path);

}  // namespace korvessan::LookPipeline
