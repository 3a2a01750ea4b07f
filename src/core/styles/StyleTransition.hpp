#pragma once

// A style's transitions that the editor asks for by name, read leniently
// from style.json: an entry that can't be read is left out, never refused.

#include "core/json/Json.hpp"
#include "core/styles/StyleLibrary.hpp"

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
  std::optional<std::string> file;   // a path inside the style's folder
  std::optional<std::string> sound;  // a path inside the style's folder
  std::optional<double> soundDB;
  std::optional<std::string> technique;
  std::optional<std::string> variant;

  bool operator==(const StyleTransition&) const = default;

  // One entry of "transitions"; none when it can't be read.
  static std::optional<StyleTransition> read(const JSONValue& entry);
  // The style's named transitions in document order.
  static std::vector<StyleTransition> of(const Style& style);
};

struct NamedTransition {
  StyleTransition transition;
  Style style;  // the style that defines it
};

namespace StyleTransitions {

// The chosen style's transitions when it has any, else the house style's.
std::vector<StyleTransition> applied(const AppliedStyle& style);
// The transition of that name (spaces and tabs trimmed, any case), the
// chosen style searched before the house style.
std::optional<NamedTransition> named(const AppliedStyle& style, std::string_view name);

}  // namespace StyleTransitions

}  // namespace korvessan
