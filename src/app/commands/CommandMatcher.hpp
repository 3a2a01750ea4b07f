#pragma once

// How well a typed query finds one command: a contiguous match beats a
// scattered one, the start or a word boundary beats the inside of a word, an
// earlier match beats a later one, and synonyms find what the text does not.
// Positions count user-perceived characters; no locale plays a part.

#include <memory>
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

std::optional<CommandMatch> match(std::string_view query, std::string_view text,
                                  const std::vector<std::string>& synonyms);

// One query made ready once (trimmed, lowered, composed, cut into
// characters) for the many texts a keystroke scores; `match` as above.
class Query {
public:
  explicit Query(std::string_view query);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  std::optional<CommandMatch> match(std::string_view text, const std::vector<std::string>& synonyms) const;

private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

// Spaces (any space separator) and tabs off both ends; line breaks stay.
std::string trimmed(std::string_view text);

}  // namespace CommandMatcher
}  // namespace korvessan
