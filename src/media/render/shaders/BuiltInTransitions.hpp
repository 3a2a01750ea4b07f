#pragma once

// The six transitions the program ships, as GLSL transition sources that
// compile through the same path as the editor's own.

#include <optional>
#include <string>
#include <string_view>

namespace korvessan::BuiltInTransitions {

// The source of "push", "slide", "whip", "zoom", "wipe" or "iris" (exact
// names); none for anything else.
std::optional<std::string> source(std::string_view name);
// Whether a source is one of those six, as shipped.
bool isBuiltIn(std::string_view source);

}  // namespace korvessan::BuiltInTransitions
