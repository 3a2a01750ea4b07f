#pragma once

// Multiple-choice questions about text and pictures put to a decision model
// of the model-routing service (its alpha interface). The reported cost goes
// to the spend ledger under the caller's kind.

#include "core/json/Coding.hpp"
#include "core/made/SpendLedger.hpp"

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvessan::Decisions {

inline constexpr std::string_view luna = "openai/gpt-6-luna-decisions";
inline constexpr std::string_view jev = "typesafe/jev-1.14";
// The models that look at frames of made media, asked both.
inline const std::vector<std::string> frameVersions = {std::string(luna), std::string(jev)};
// The longer side of every frame shown to a decision model.
inline constexpr int frameSize = 1024;

// The service's alpha root ("api/alpha").
std::string base();

// A line of text, or a JPEG picture.
struct Part {
  enum class Kind { text, image };
  Kind kind = Kind::text;
  std::string value;  // the text, or the picture's bytes
  static Part text(std::string line) { return {Kind::text, std::move(line)}; }
  static Part image(std::string jpeg) { return {Kind::image, std::move(jpeg)}; }
  bool operator==(const Part&) const = default;
};

struct Question {
  std::string instructions;
  std::vector<std::pair<std::string, std::string>> choices;  // label, what it means
  Question() = default;
  Question(std::string text, std::vector<std::pair<std::string, std::string>> labels)
      : instructions(std::move(text)), choices(std::move(labels)) {}
  // {"type": "choice", "instructions", "criteria": {label: means}}
  JSONValue json() const;
  bool operator==(const Question&) const = default;
};

struct Answer {
  std::string choice;  // as the service sent it
  std::map<std::string, double> probabilities;
  std::optional<double> confidence;
  bool operator==(const Answer&) const = default;
};

void toJSON(JSONValue& out, const Answer& a);
void fromJSON(const JsonIn& in, Answer& a);

struct Reply {
  std::map<std::string, Answer> answers;  // by question id
  std::string version;
  std::optional<double> cost;
};

// 30 seconds at most. Throws "no_answers" when no question got a usable
// answer, and the client's failures as they come.
Reply ask(const std::map<std::string, Question>& questions, const std::vector<Part>& state, const std::string& version,
          std::optional<SpendKind> spend, const std::optional<std::string>& filmID,
          const std::optional<std::string>& turnoverID, const std::optional<std::string>& key,
          std::stop_token stop = {});

}  // namespace korvessan::Decisions
