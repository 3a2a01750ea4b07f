#pragma once

// A question the editor stops to ask the director, a note it reports it can't
// do, or a request to spend beyond the turnover's limit.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/MadeKind.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct QuestionChoice {
  std::string id;  // "choice-<n>" when the editor gives none
  std::string label;
  std::optional<std::string> detail;
  std::optional<std::string> assetID;  // a take that shows the choice
  bool recommended = false;

  QuestionChoice() = default;
  QuestionChoice(std::string id, std::string label, std::optional<std::string> detail,
                 std::optional<std::string> assetID, bool recommended);

  friend bool operator==(const QuestionChoice&, const QuestionChoice&) = default;
};

struct QuestionAnswer {
  std::optional<std::string> choiceID;
  std::optional<std::string> text;  // trimmed; absent when none
  double at = 0;

  friend bool operator==(const QuestionAnswer&, const QuestionAnswer&) = default;
};

// The money part of a spend question, in dollars.
struct SpendAsk {
  double estimate = 0;
  double turnoverSpent = 0;
  double limit = 0;
  std::string choiceID;  // the choice that agrees to spend
  std::optional<MadeKind> kind;
  std::optional<std::string> version;

  // What the turnover will have spent if the director agrees.
  double total() const { return estimate + turnoverSpent; }

  friend bool operator==(const SpendAsk&, const SpendAsk&) = default;
};

struct EditorQuestion {
  std::string id;  // "question-" and a lowercased UUID
  std::optional<std::string> turnoverID;
  std::string kind;                  // "question", "spend" or "cant"
  std::vector<std::string> noteIDs;  // only these notes wait for the answer
  std::string text;
  std::optional<std::string> detail;
  std::vector<QuestionChoice> choices;
  bool allowsText = true;
  std::optional<QuestionAnswer> answer;  // absent while open
  double createdAt = 0;
  std::optional<SpendAsk> spend;

  EditorQuestion() = default;
  EditorQuestion(std::string id, std::optional<std::string> turnoverID, std::string kind,
                 std::vector<std::string> noteIDs, std::string text, std::optional<std::string> detail,
                 std::vector<QuestionChoice> choices, bool allowsText, std::optional<QuestionAnswer> answer,
                 double createdAt);

  // The director agreed to spend: the answer chose exactly the spend choice.
  bool agreedToSpend() const;

  friend bool operator==(const EditorQuestion&, const EditorQuestion&) = default;
};

void toJSON(JSONValue& out, const QuestionChoice& v);
void fromJSON(const JsonIn& in, QuestionChoice& v);
void feed(HashFeed& h, const QuestionChoice& v);
void toJSON(JSONValue& out, const QuestionAnswer& v);
void fromJSON(const JsonIn& in, QuestionAnswer& v);
void feed(HashFeed& h, const QuestionAnswer& v);
void toJSON(JSONValue& out, const SpendAsk& v);
void fromJSON(const JsonIn& in, SpendAsk& v);
void feed(HashFeed& h, const SpendAsk& v);
void toJSON(JSONValue& out, const EditorQuestion& v);
void fromJSON(const JsonIn& in, EditorQuestion& v);
void feed(HashFeed& h, const EditorQuestion& v);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::QuestionChoice);
KORVESSAN_STD_HASH(korvessan::QuestionAnswer);
KORVESSAN_STD_HASH(korvessan::SpendAsk);
KORVESSAN_STD_HASH(korvessan::EditorQuestion);
