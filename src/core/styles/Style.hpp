#pragma once

// A style as read from its folder: the whole style.json kept as it stands
// (so a save writes back what no reader here knows), and lenient readers
// over it. A reader never fails: an entry that doesn't read is left out and
// the rest stand.

#include "core/json/Coding.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/styles/StyleMoves.hpp"
#include "core/styles/StyleTransition.hpp"
#include "core/styles/VideoStudy.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

  // The eleven areas, (id, label), in the order pickers show them.
  static const std::vector<std::pair<std::string, std::string>>& areas();
  // The area id of a written area or a guide heading's word: trimmed of
  // spaces and tabs and lower-cased, else "general".
  static std::string areaOf(const std::optional<std::string>& given);
  // The label of an area id exactly as given; "General" for any other text.
  static std::string labelOf(std::string_view area);
  // One entry of a "rules" list at its position; none when it holds no words.
  static std::optional<StyleRule> read(const JSONValue& entry, size_t index);

  bool operator==(const StyleRule&) const = default;
};

void toJSON(JSONValue& out, const StyleRule::Kept& v);
void fromJSON(const JsonIn& in, StyleRule::Kept& v);
void toJSON(JSONValue& out, const StyleRule& v);
void fromJSON(const JsonIn& in, StyleRule& v);

// What a style folder holds besides style.json and guide.md.
struct StyleContents {
  std::vector<std::string> graphics;
  std::vector<std::string> transitions;
  std::vector<std::string> effects;
  std::vector<std::string> sounds;
  std::vector<std::string> music;
  std::vector<std::string> fonts;
  std::vector<std::string> stills;
  bool look = false;

  // "1 sound · 2 fonts · a look"; empty for an empty folder.
  std::string line() const;

  bool operator==(const StyleContents&) const = default;
};

void toJSON(JSONValue& out, const StyleContents& v);
void fromJSON(const JsonIn& in, StyleContents& v);

// A video the style was learned from. `measured` is the study document as
// stored, without its shots and sound effects.
struct StyleSource {
  std::string title;
  std::optional<std::string> by;
  std::optional<std::string> link;
  std::optional<double> studiedAt;
  std::optional<JSONValue> measured;

  // A source from a study document (study.json as read).
  static StyleSource fromStudy(const JSONValue& study);
  static StyleSource fromStudy(const VideoStudy& study);

  bool operator==(const StyleSource&) const = default;
};

struct StyleExample {
  std::string id;  // the still's path when not given
  std::string still;
  std::string area = "general";
  std::string text;
  std::optional<int64_t> source;
  std::optional<double> at;

  bool operator==(const StyleExample&) const = default;
};

struct StyleSection {
  std::string name;
  std::optional<double> at;
  std::optional<double> length;
  std::string what;

  bool operator==(const StyleSection&) const = default;
};

void toJSON(JSONValue& out, const StyleSource& v);
void fromJSON(const JsonIn& in, StyleSource& v);
void toJSON(JSONValue& out, const StyleExample& v);
void fromJSON(const JsonIn& in, StyleExample& v);
void toJSON(JSONValue& out, const StyleSection& v);
void fromJSON(const JsonIn& in, StyleSection& v);

struct Style {
  std::string id;  // the folder's name in the library; "house" for the house style
  std::filesystem::path url;
  std::string name;
  std::string summary;
  double updatedAt = 0;
  JSONValue tokens;  // the whole style.json
  StyleContents contents;

  // The "rules" list when there is one, else the rules of guide.md.
  std::vector<StyleRule> rules() const;
  // The named layouts.
  std::vector<FrameLayout> layouts() const;
  std::vector<StyleSource> sources() const;
  // The examples whose stills lie safely under "stills/".
  std::vector<StyleExample> examples() const;
  std::vector<StyleSection> structure() const;
  // The named transitions in document order.
  std::vector<StyleTransition> transitions() const;
  // "moves" (nothing when it doesn't read whole), the pauses falling back to "pace".
  StyleMoves moves() const;
  // guide.md as it stands on disk; empty when missing.
  std::string guide() const;
  bool isHouse() const { return id == "house"; }

  bool operator==(const Style&) const = default;
};

struct NamedTransition {
  StyleTransition transition;
  Style style;  // the style that defines it
};

// What a film follows: the house style and maybe one chosen style, the
// chosen one winning where both say something.
struct AppliedStyle {
  struct Rule {
    StyleRule rule;
    std::string styleID;
    std::string styleName;
    bool operator==(const Rule&) const = default;
  };

  Style house;
  std::optional<Style> style;

  // The house rules, then the chosen style's, each with its style.
  std::vector<Rule> rules() const;
  // The chosen style's list when it has any, else the house style's.
  std::vector<FrameLayout> layouts() const;
  std::vector<StyleTransition> transitions() const;
  // Names compare trimmed of spaces and tabs and lower-cased.
  std::optional<FrameLayout> layout(std::string_view named) const;
  // The chosen style searched first, then the house style.
  std::optional<NamedTransition> transition(std::string_view named) const;
  // Every move, from the chosen style, else the house style, else the standard ones.
  StyleMoves moves() const;
};

}  // namespace korvessan
