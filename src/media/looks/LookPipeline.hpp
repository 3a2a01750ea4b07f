#pragma once

// Grading pictures with looks: the look that applies to a frame, its LUT at
// its strength, then its filters in their fixed order; a take's camera LUT;
// and why a LUT can't be used. A look, LUT or filter that can't be used
// leaves the picture as it was.

#include "core/assets/Looks.hpp"
#include "media/render/gl/Filters.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvessan::LookPipeline {

// The look of the scene the story take is logged to, else the film's.
GLImage apply(const GLImage& picture, const std::optional<LookContext>& context,
              const std::optional<std::string>& storyAssetID, Filters& filters, int64_t frameIndex);
GLImage apply(const LookSettings& look, Filters& filters, const GLImage& picture, int64_t frameIndex);
GLImage lut(const GLImage& picture, Filters& filters, const std::string& path, double strength);
GLImage camera(const GLImage& picture, Filters& filters, const std::optional<LookContext>& context,
               const std::optional<std::string>& assetID);
// One look filter alone, by its stored name or as a clip effect's "filter.<name>".
GLImage filter(const GLImage& picture, Filters& filters, const std::string& kind, double amount,
               const std::optional<std::string>& option, int64_t frameIndex);
// The sentence that says why the LUT can't be used; none when it can.
std::optional<std::string> problem(const std::string& path);

}  // namespace korvessan::LookPipeline
