#pragma once

// The editable copy of one style that the style views share: a new style
// being written, a style of the styles folder, or the house style. Plain
// values on the main thread; saving goes through the style library.

#include "core/styles/Style.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct StyleDraft {
  // What a save writes; the style page keeps the last one to tell unsaved edits.
  struct Written {
    std::string name;
    std::string summary;
    std::vector<StyleRule> rules;

    bool operator==(const Written&) const = default;
  };

  std::string id;              // "new-<UUID>" for a new draft, else the style's id
  std::optional<Style> style;  // absent for a new style
  std::string name;
  std::string summary;
  std::vector<StyleRule> rules;
  std::string pending;  // a rule being typed, not yet added
  std::string pendingArea = "general";

  bool operator==(const StyleDraft&) const = default;

  // A fresh draft with a fresh id on every call.
  static StyleDraft makeNew();
  // A draft of a stored style, the house style included.
  static StyleDraft of(const Style& style);

  bool isNew() const { return !style.has_value(); }
  Written written() const { return {name, summary, rules}; }

  // Turns the typed text into a rule of the pending area; a text that is only
  // white space changes nothing.
  void addPending();
  // Writes the draft into the styles folder (made when missing) and returns
  // the style as stored; the draft itself stays as it is.
  Style save(const std::filesystem::path& styles) const;

  // One line of what a style holds: its rule count, named layouts and
  // folder contents, the empty ones left out, joined by " · ".
  static std::string holds(const Style& style);
};

size_t hashValue(const StyleRule& rule);
size_t hashValue(const std::vector<StyleRule>& rules);
size_t hashValue(const Style& style);
size_t hashValue(const StyleDraft::Written& written);
size_t hashValue(const StyleDraft& draft);

}  // namespace korvessan

template <>
struct std::hash<korvessan::StyleDraft> {
  size_t operator()(const korvessan::StyleDraft& d) const { return korvessan::hashValue(d); }
};
template <>
struct std::hash<korvessan::StyleDraft::Written> {
  size_t operator()(const korvessan::StyleDraft::Written& w) const { return korvessan::hashValue(w); }
};
