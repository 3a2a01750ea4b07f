#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::KitIcons {

// The icon font's codepoint for a symbol name the views use ("chevron.down",
// "lock.fill"), read from the codepoints the icon font's package lists; none
// for a name without a glyph.
std::optional<char32_t> codepoint(std::string_view symbol);

// Every symbol name the kit knows.
std::vector<std::string> symbols();

}  // namespace korvessan::KitIcons
