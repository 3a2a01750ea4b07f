#pragma once

// Claude Code's and Codex's JSON lines turned into stream events. Read
// leniently: a line that is not JSON, a value of the wrong kind or a type not
// read gives nothing, without a word.

#include "editor/streams/StreamEvent.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

struct ClaudeStreamParser {
  std::vector<StreamEvent> parse(std::string_view line) const;
  // A message content's plain text: a string itself, an array's "text"
  // members on their own lines, anything else empty.
  static std::string text(const JSONValue& content);
};

struct CodexStreamParser {
  // The latest agent message, the text of the result when the turn completes.
  std::string lastMessage;

  std::vector<StreamEvent> parse(std::string_view line);
  static std::optional<std::pair<std::string, JSONValue>> call(const JSONValue& item);
};

namespace streams {
// Decodes one output line; none for text that is not JSON.
std::optional<JSONValue> decode(std::string_view line);
// A new lower-case UUID, for a tool call that came without an id.
std::string freshID();
}  // namespace streams

}  // namespace korvessan
