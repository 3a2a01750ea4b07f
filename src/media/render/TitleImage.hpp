#pragma once

// Title cards: white text in the lower third of a transparent picture, drawn
// once when the cut is compiled.

#include "media/render/RenderModel.hpp"

#include <string>

namespace korvessan {

// The text in a medium-weight sans serif (Inter Medium, else DejaVu Sans) of
// width × 0.043 pixels, in the box from 10 % to 90 % across and 12 % to 32 %
// up; lines run from the box's top down and those that don't fit are left
// out. Straight-alpha RGBA: white where the text covers, transparent
// elsewhere. Throws "title_failed".
LayerImage titleImage(const std::string& text, int64_t width, int64_t height);

// The font file titles are drawn with.
std::string titleFontFile();

}  // namespace korvessan
