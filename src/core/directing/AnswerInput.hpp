#pragma once

// One answer as the editor gives it when it delivers a turnover: to one of
// the turnover's notes, or (unasked) a change no note asked for.

#include "core/directing/NoteKind.hpp"
#include "core/directing/NoteOption.hpp"
#include "core/json/Coding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct AnswerInput {
  std::optional<std::string> noteID;
  std::string summary;
  std::optional<std::string> delta;
  std::optional<double> start;  // seconds in the new cut; a stretch needs both ends
  std::optional<double> end;
  std::optional<std::vector<NoteOption>> options;
  std::optional<std::string> preferred;
  std::optional<bool> unasked;
  std::optional<NoteKind> kind;
  std::optional<RuleSuggestion> rule;

  AnswerInput() = default;
  AnswerInput(std::optional<std::string> noteID, std::string summary, std::optional<std::string> delta = std::nullopt,
              std::optional<double> start = std::nullopt, std::optional<double> end = std::nullopt,
              std::optional<std::vector<NoteOption>> options = std::nullopt,
              std::optional<std::string> preferred = std::nullopt, std::optional<bool> unasked = std::nullopt,
              std::optional<NoteKind> kind = std::nullopt, std::optional<RuleSuggestion> rule = std::nullopt);

  friend bool operator==(const AnswerInput&, const AnswerInput&) = default;
};

void toJSON(JSONValue& out, const AnswerInput& v);
void fromJSON(const JsonIn& in, AnswerInput& v);

}  // namespace korvessan
