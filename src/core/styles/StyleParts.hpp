#pragma once

// The parts of a style.json beyond its rules that the editor's prompts and
// the finishing pass read: its frame layouts and its tokens. Read leniently:
// a layout that doesn't decode is left out, never refused.

#include "core/json/Json.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/styles/StyleLibrary.hpp"

#include <vector>

namespace korvessan::StyleParts {

// The style's "layouts", in document order.
std::vector<FrameLayout> layouts(const Style& style);
// The chosen style's layouts, then the house style's.
std::vector<FrameLayout> layouts(const AppliedStyle& applied);
// The style's "tokens" (null when it has none).
const JSONValue& tokens(const Style& style);

}  // namespace korvessan::StyleParts
