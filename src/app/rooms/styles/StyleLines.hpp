#pragma once

// The one-line texts the parts of a style show: a section's time, the camera
// moves, a named transition. English and fixed; numbers never follow the
// locale.

#include "core/styles/Style.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::StyleEditor {

// "0:12–0:30", "from 1:15", "about 10 s", or none without a time.
std::optional<std::string> sectionTime(const StyleSection& section);
// One line a move the style names, in a fixed order.
std::vector<std::string> moveLines(const StyleMoves& moves);
// "Slide, 8 frames, whoosh under it".
std::string transitionLine(const StyleTransition& transition);

}  // namespace korvessan::StyleEditor
