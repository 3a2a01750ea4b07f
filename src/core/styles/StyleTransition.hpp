#pragma once

// A style's transitions that the editor asks for by name, read leniently
// from style.json: an entry that can't be read is left out, never refused.

#include "core/json/Json.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct StyleTransition {
  std::string name;
  std::string type;  // "technique" for an entry that stands for a technique
  int64_t frames = 0;
  std::optional<std::map<std::string, JSONValue>> params;
  std::optional<std::string> file;   // "transitions/<name>.glsl" inside the style's folder
  std::optional<std::string> sound;  // a path inside the style's folder
  std::optional<double> soundDB;
  std::optional<std::string> technique;
  std::optional<std::string> variant;

  bool operator==(const StyleTransition&) const = default;

  // One entry of "transitions"; none when it can't be read.
  static std::optional<StyleTransition> read(const JSONValue& entry);
  // The named transitions of a style's tokens, in document order.
  static std::vector<StyleTransition> of(const JSONValue& tokens);
};

void toJSON(JSONValue& out, const StyleTransition& v);

}  // namespace korvessan
