/*
 * Passes layout and token requests straight to the style; the tokens reference lives only as long
 * as it.
 */
#include "core/styles/StyleParts.hpp"

namespace korvessan::StyleParts {

std::vector<FrameLayout> layouts(const Style& style) {
  return style.layouts();
}

std::vector<FrameLayout> layouts(const AppliedStyle& applied) {
  return applied.layouts();
}

const JSONValue& tokens(const Style& style) {
  return style.tokens;
}

}  // namespace korvessan::StyleParts
