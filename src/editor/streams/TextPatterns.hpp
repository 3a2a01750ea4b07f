#pragma once

// ICU regular expressions compiled once and shared, and the repair of text
// read from another program.

#include <optional>
#include <string>
#include <string_view>

namespace korvessan::TextPatterns {

// The first match of `pattern` (ICU syntax) in `text`. Each distinct
// pattern is compiled once per process; its matchers are made per call, so
// this is safe from any thread.
std::optional<std::string> firstMatch(const char* pattern, std::string_view text);

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);

}  // namespace korvessan::TextPatterns
