#include "core/styles/StyleParts.hpp"

namespace korvessan::StyleParts {

std::vector<FrameLayout> layouts(const Style& style) {
  std::vector<FrameLayout> out;
  const JSONValue& list = json::member(style.document, "layouts");
  if (!list.is_array()) return out;
  for (const JSONValue& entry : list) {
    try {
      out.push_back(decode<FrameLayout>(entry));
    } catch (const KorvessanError&) {
    }
  }
  return out;
}

std::vector<FrameLayout> layouts(const AppliedStyle& applied) {
  std::vector<FrameLayout> out;
  if (applied.style) out = layouts(*applied.style);
  for (FrameLayout& layout : layouts(applied.house)) out.push_back(std::move(layout));
  return out;
}

const JSONValue& tokens(const Style& style) {
  return json::member(style.document, "tokens");
}

}  // namespace korvessan::StyleParts
