#pragma once

// The values an editor's answer carries beside its own fields: alternative
// versions, a suggested style rule, and the record of a rule kept.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// One alternative version within an answer; answers refer to it by label.
struct NoteOption {
  std::string label;
  std::string summary;
  std::optional<int64_t> revision;  // absent: the option keeps no version of its own
  std::optional<std::string> cutID;
  std::optional<std::string> delta;

  friend bool operator==(const NoteOption&, const NoteOption&) = default;
};

// A rule the editor proposes for the film's style.
struct RuleSuggestion {
  std::string text;
  std::optional<std::string> area;
  std::optional<std::string> scope;  // "style" or "house"
  std::optional<std::vector<std::string>> replaces;

  friend bool operator==(const RuleSuggestion&, const RuleSuggestion&) = default;
};

// The record, on an answer, of its rule having been kept in a style.
struct KeptRule {
  std::string id;
  std::string styleID;
  std::string styleName;

  friend bool operator==(const KeptRule&, const KeptRule&) = default;
};

void toJSON(JSONValue& out, const NoteOption& o);
void fromJSON(const JsonIn& in, NoteOption& o);
void feed(HashFeed& h, const NoteOption& o);

void toJSON(JSONValue& out, const RuleSuggestion& r);
void fromJSON(const JsonIn& in, RuleSuggestion& r);
void feed(HashFeed& h, const RuleSuggestion& r);

void toJSON(JSONValue& out, const KeptRule& k);
void fromJSON(const JsonIn& in, KeptRule& k);
void feed(HashFeed& h, const KeptRule& k);

}  // namespace korvessan
