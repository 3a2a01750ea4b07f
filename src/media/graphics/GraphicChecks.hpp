#pragma once

// Judges a graphic at its stills and draws them: text that overflows, leaves
// title safe, is too small, isn't among the words or lacks contrast against
// what lies behind it, and words longer than their maximum.

#include "media/graphics/GraphicMessages.hpp"
#include "media/graphics/GraphicValues.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::GraphicChecks {

std::vector<GraphicProblem> tooLong(const std::vector<GraphicWord>& words,
                                    const std::map<std::string, std::string>& resolved);
// `picture`: the cut behind the graphic at that still, when known.
std::vector<GraphicProblem> problems(const GraphicInspection& inspection, const std::string& at,
                                     const std::optional<PixelImage>& picture);
std::optional<double> contrastRatio(const GraphicText& text, const std::optional<PixelImage>& picture, double width,
                                    double height);
// Mean red, green and blue inside a rectangle given in fractions of the picture.
std::optional<std::array<double, 3>> average(const PixelImage& picture, std::array<double, 4> rect);
double luminance(const std::vector<double>& rgb);
std::vector<GraphicProblem> unique(const std::vector<GraphicProblem>& problems);
// At most 1280 wide, over the picture or the dark slate, as PNG.
void still(const GraphicImage& image, const std::optional<PixelImage>& picture, const std::filesystem::path& to);

}  // namespace korvessan::GraphicChecks
