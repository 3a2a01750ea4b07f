#pragma once

// The eleven look filters as GLSL passes of the renderer's Filters. Their
// constants are stated for a 1080-line frame and scale with its height.

#include "core/assets/Looks.hpp"
#include "media/render/gl/Filters.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace korvessan::LookFilterPasses {

// `frame` is the frame rectangle; the result is not cropped to it unless the
// recipe does so itself.
GLImage apply(Filters& filters, LookFilter filter, const GLImage& picture, double amount,
              const std::optional<std::string>& option, int64_t frameIndex, const Rect& frame);

// The grain's per-frame move of its noise, before scaling: the same index
// always moves it the same way.
std::pair<uint64_t, uint64_t> grainOffset(int64_t frameIndex);
// The height of each letterbox bar; 0 when the frame is already as wide.
double letterboxBar(double width, double height, const std::optional<std::string>& option);
// The gate weave's drift in pixels at that frame.
std::pair<double, double> gateWeave(int64_t frameIndex, double amount, double height);

}  // namespace korvessan::LookFilterPasses
