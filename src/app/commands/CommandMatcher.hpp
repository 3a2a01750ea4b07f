#pragma once

// How well a typed query finds one command: a contiguous match beats a
// scattered one, the start or a word boundary beats the inside of a word, an
// earlier match beats a later one, and synonyms find what the text does not.
// Positions count user-perceived characters; no locale plays a part.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct CommandMatch {
  int score = 0;
  std::vector<int> hits;  // ascending character positions in the text
  friend bool operator==(const CommandMatch&, const CommandMatch&) = default;
};

namespace CommandMatcher {

std::optional<CommandMatch> match(std::string_view query, std::string_view text, const std::vector<std::string>& synonyms);

// Spaces (any space separator) and tabs off both ends; line breaks stay.
std::string trimmed(std::string_view text);

}  // namespace CommandMatcher
}  // namespace korvessan
