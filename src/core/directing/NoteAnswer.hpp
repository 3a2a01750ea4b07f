#pragma once

#include "core/Hashing.hpp"
#include "core/directing/NoteOption.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// The editor's answer to a note, with the director's review of it in `state`.
struct NoteAnswer {
  std::string cutID;
  int64_t revision = 0;
  std::string summary;
  std::optional<std::string> delta;
  std::optional<MediaRange> range;
  std::optional<std::vector<NoteOption>> options;
  std::optional<std::string> preferred;
  std::optional<std::string> pick;
  std::optional<std::string> inCut;
  std::string state = "unreviewed";  // "unreviewed", "accepted", "reopened"
  double createdAt = 0;
  std::optional<RuleSuggestion> rule;
  std::optional<KeptRule> keptRule;

  NoteAnswer() = default;
  // A new answer: unreviewed, with no pick, option in the cut or rule yet.
  NoteAnswer(std::string cutID, int64_t revision, std::string summary, std::optional<std::string> delta,
             std::optional<MediaRange> range, std::optional<std::vector<NoteOption>> options,
             std::optional<std::string> preferred, double createdAt);

  // The label of the option that stands in the cut now, if the answer has options.
  std::optional<std::string> optionInCut() const;

  friend bool operator==(const NoteAnswer&, const NoteAnswer&) = default;
};

void toJSON(JSONValue& out, const NoteAnswer& a);
void fromJSON(const JsonIn& in, NoteAnswer& a);
void feed(HashFeed& h, const NoteAnswer& a);

}  // namespace korvessan
