#pragma once

// The parts of a style.json beyond its rules that the editor's prompts and
// the finishing pass read. Read leniently: what doesn't read is left out.

#include "core/json/Json.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/styles/Style.hpp"

#include <vector>

namespace korvessan::StyleParts {

// The style's named layouts, in document order.
std::vector<FrameLayout> layouts(const Style& style);
// The layouts the film can ask for by name.
std::vector<FrameLayout> layouts(const AppliedStyle& applied);
// The style's values: the whole style.json, so "captions" and "graphics" are
// members of it.
const JSONValue& tokens(const Style& style);

}  // namespace korvessan::StyleParts
