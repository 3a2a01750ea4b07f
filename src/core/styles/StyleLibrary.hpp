#pragma once

// The director's Styles library: a folder of style folders, each with its
// style.json, and "house" for the house style every film gets. A film keeps
// its own copy of the style its brief names in its "Style" folder. Nothing is
// cached: every call goes to the disk. Writers of one style (the application
// and agents' tool servers) take turns on an advisory lock in its folder.

#include "core/styles/Style.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

namespace StyleLibrary {

inline constexpr std::string_view houseID = "house";
inline constexpr std::string_view houseName = "House style";
inline constexpr std::string_view filmFolder = "Style";
inline constexpr std::string_view tokensFile = "style.json";
inline constexpr std::string_view guideFile = "guide.md";
inline constexpr std::string_view lookFile = "look.cube";

struct Part {
  std::string folder;
  std::set<std::string> extensions;
};

// The six file folders of a style and what counts in each.
const std::vector<Part>& parts();
// "wav", "aif", "aiff", "m4a", "mp3", "caf".
const std::set<std::string>& audio();

// A relative path with no empty, hidden, "." or ".." part.
bool isSafe(const std::string& path);
// The folder of a named style in the library. Refuses ("style_not_found") a
// name that isn't safe or whose folder, links followed, lies outside it.
std::filesystem::path folder(const std::string& name, const std::filesystem::path& styles);

// The styles of the library (not the house style), in the file manager's order.
std::vector<Style> list(const std::filesystem::path& styles);
Style read(const std::filesystem::path& folder);
// The library's house style, or the default one; never fails.
Style house(const std::filesystem::path& styles);
// The film's own copy of its style under `id`; none without an id or a copy.
std::optional<Style> film(const std::filesystem::path& filmFolder, const std::optional<std::string>& id);
// Makes the film's "Style" folder a copy of the style's folder; none removes it.
void use(const std::optional<Style>& style, const std::filesystem::path& film);
AppliedStyle applied(const std::optional<Style>& style, const std::filesystem::path& styles);

struct FilePair {
  std::filesystem::path from;  // a file or folder
  std::string to;              // a safe path inside the style
};

struct Changes {
  std::optional<std::string> id;  // none makes a new style from the name
  std::optional<std::string> name;
  std::optional<std::string> summary;
  std::optional<JSONValue> tokens;
  std::optional<std::string> guide;
  std::optional<std::vector<StyleRule>> rules;
  std::vector<FilePair> files;
};

// Creates or updates one style; every argument is checked before anything
// is written.
Style save(const Changes& changes, const std::filesystem::path& styles);
Style create(const std::string& name, const std::optional<std::string>& summary,
             const std::optional<std::vector<StyleRule>>& rules, const std::filesystem::path& styles);
// Appends the rule to the style's rules and saves the style.
Style keep(const StyleRule& rule, const std::string& styleID, const std::filesystem::path& styles);
Style remove(const std::set<std::string>& ruleIDs, const std::string& styleID, const std::filesystem::path& styles);

// A free folder name made from a name: lower case letters and numbers joined
// by "-", at most 48 characters, never "house".
std::string newID(const std::string& name, const std::filesystem::path& folder);
// Copies `source` (links inside it copied as links) to a hidden sibling of
// `target` and swaps it in at once.
void replace(const std::filesystem::path& target, const std::filesystem::path& source);

// Copies one pair into a library folder (a style's or a technique's) at
// once, folders on the way made as needed; a link standing on the way throws
// `refusal`, so nothing is written outside the folder.
void copyInto(const std::filesystem::path& folder, const FilePair& pair, const KorvessanError& refusal);

StyleContents contents(const std::filesystem::path& folder);

// The text of a new guide.md.
std::string guideTemplate(const std::string& name, const std::string& summary);
// The rules written in a guide: one a bullet or paragraph, its area the
// section heading's first word.
std::vector<StyleRule> rulesFromGuide(const std::string& guide);

}  // namespace StyleLibrary
}  // namespace korvessan
