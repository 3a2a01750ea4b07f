#pragma once

// The director's Styles library: a folder of style folders, each with its
// style.json, and "house" for the house style every film gets. A film keeps
// its own copy of the style its brief names in its "Style" folder.

#include "core/json/Coding.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

struct StyleRule {
  struct Kept {
    std::string film;
    std::optional<std::string> note;  // the note whose answer suggested it
    double at = 0;

    bool operator==(const Kept&) const = default;
  };

  std::string id;
  std::string area;
  std::string text;
  std::optional<Kept> kept;

  // One of the eleven areas, from any spelling of it; "general" otherwise.
  static std::string areaOf(const std::optional<std::string>& given);

  bool operator==(const StyleRule&) const = default;
};

struct Style {
  std::string id;  // the folder's name in the library; "house" for the house style
  std::filesystem::path url;
  std::string name;
  std::string summary;
  std::vector<StyleRule> rules;
  JSONValue document;  // the whole style.json, so saving keeps what isn't read here
};

struct AppliedStyle {
  Style house;
  std::optional<Style> style;
};

void toJSON(JSONValue& out, const StyleRule::Kept& v);
void fromJSON(const JsonIn& in, StyleRule::Kept& v);
void toJSON(JSONValue& out, const StyleRule& v);
void fromJSON(const JsonIn& in, StyleRule& v);

namespace StyleLibrary {

// A relative name with no empty, ".", ".." or hidden part.
bool isSafe(const std::string& name);
// The folder of a named style in the library. Refuses ("style_not_found") a
// name that isn't safe or whose folder, links followed, lies outside it.
std::filesystem::path folder(const std::string& name, const std::filesystem::path& styles);
Style read(const std::filesystem::path& folder);
Style house(const std::filesystem::path& styles);
// Makes the film's "Style" folder a copy of the style's folder; none removes it.
void use(const std::optional<Style>& style, const std::filesystem::path& film);
// Puts the rule first in the style's rules and saves the style.
Style keep(const StyleRule& rule, const std::string& styleID, const std::filesystem::path& styles);
Style remove(const std::set<std::string>& ruleIDs, const std::string& styleID, const std::filesystem::path& styles);

}  // namespace StyleLibrary
}  // namespace korvessan
