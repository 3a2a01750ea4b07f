/*
 * Checks the rules for a question that asks the director to agree to a cost: which ones are
 * refused and with what message, when an answer counts as agreement, and how the spend part is
 * coded as JSON. The first tests build plain values with the small helpers and need no film; they
 * call the static validator or the question itself. The last test goes through the store, where
 * the validator runs only for the kind "spend", and then reads the questions table to see what was
 * kept.
 */
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <cmath>
#include <limits>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* const needsSpend = "A spend question needs spend: {estimate, choiceID}.";
const char* const needsEstimate = "A spend question\u2019s estimate is a positive amount in dollars.";
const char* const needsChoice = "spend.choiceID must name the choice that agrees to spend.";

// The kind also ends up in the id, so the last test can tell from the stored id which question got
// through.
EditorQuestion asking(const std::string& kind, std::vector<QuestionChoice> choices,
                      std::optional<SpendAsk> spend = std::nullopt) {
  EditorQuestion q("question-" + kind, std::string("turnover-1"), kind, {"n1"}, "About $6.50 for the score?",
                   std::nullopt, std::move(choices), true, std::nullopt, 0);
  q.spend = std::move(spend);
  return q;
}

QuestionChoice choice(const std::string& id, const std::string& label) {
  return QuestionChoice(id, label, std::nullopt, std::nullopt, false);
}

// Spent so far is fixed at 4 and the limit at 5. An estimate of 2.5 makes 6.5, over the limit, and
// still passes validation: the rules don't compare the two.
SpendAsk spendOf(double estimate, const std::string& choiceID) {
  return SpendAsk{estimate, 4, 5, choiceID, std::nullopt, std::nullopt};
}

// Turns the outcome into text so that passes and refusals fit in one table. The code and the
// absent index are checked here, once for each refused case.
std::string refusal(const EditorQuestion& q) {
  try {
    TurnoverStore::validateSpendQuestion(q);
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "invalid_question");
    EXPECT_FALSE(e.index);
    return e.message();
  }
  return "passed";
}

TEST(SpendQuestions, ValidationRulesInOrder) {
  const std::vector<QuestionChoice> yesNo = {choice("yes", "Yes"), choice("no", "No")};
  const std::vector<QuestionChoice> labelled = {choice("a", "yes"), choice("b", "no")};
  // NaN compares false with any number, so a check written as "estimate <= 0" would let it
  // through. The rule has to ask for a positive, finite amount.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    EditorQuestion q;
    std::string says;
  } cases[] = {
      {"no spend, no choices", asking("spend", {}), needsSpend},
      {"no spend", asking("spend", yesNo), needsSpend},
      // The estimate is judged before the choice is looked for.
      {"zero", asking("spend", {}, spendOf(0, "missing")), needsEstimate},
      {"negative", asking("spend", yesNo, spendOf(-1, "yes")), needsEstimate},
      {"infinite", asking("spend", yesNo, spendOf(INFINITY, "yes")), needsEstimate},
      {"not a number", asking("spend", yesNo, spendOf(nan, "yes")), needsEstimate},
      {"smallest positive", asking("spend", yesNo, spendOf(std::numeric_limits<double>::denorm_min(), "yes")),
       "passed"},
      {"label only", asking("spend", labelled, spendOf(2.5, "yes")), needsChoice},
      {"id", asking("spend", {choice("yes", "yes"), choice("b", "no")}, spendOf(2.5, "yes")), "passed"},
      {"case differs", asking("spend", yesNo, spendOf(2.5, "Yes")), needsChoice},
      {"part of an id", asking("spend", yesNo, spendOf(2.5, "ye")), needsChoice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.q), c.says);
  }
}

// Agreement takes three things together: the kind is exactly "spend", there is a spend part, and
// the answer's choiceID equals the one that part names. Each false case breaks one of them; typing
// "yes" as words names no choice.
TEST(SpendQuestions, AgreementIsTheSpendChoiceExactly) {
  const std::vector<QuestionChoice> yesNo = {choice("yes", "Yes"), choice("no", "No")};
  auto answered = [&](std::string kind, std::optional<std::string> choiceID, std::optional<std::string> text,
                      bool withSpend = true) {
    EditorQuestion q = asking(std::move(kind), yesNo, withSpend ? std::optional(spendOf(2.5, "yes")) : std::nullopt);
    q.answer = QuestionAnswer{std::move(choiceID), std::move(text), 1};
    return q;
  };
  EditorQuestion open = asking("spend", yesNo, spendOf(2.5, "yes"));
  struct Case {
    const char* name;
    EditorQuestion q;
    bool agreed;
  } cases[] = {
      {"the spend choice", answered("spend", "yes", std::nullopt), true},
      {"the spend choice with words", answered("spend", "yes", "fine"), true},
      {"another choice", answered("spend", "no", std::nullopt), false},
      {"words only", answered("spend", std::nullopt, "yes"), false},
      {"not answered", open, false},
      {"no spend part", answered("spend", "yes", std::nullopt, false), false},
      {"a plain question", answered("question", "yes", std::nullopt), false},
      {"kind in capitals", answered("Spend", "yes", std::nullopt), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.q.agreedToSpend(), c.agreed);
  }
  // 4 spent plus the 2.5 estimate; the limit of 5 doesn't cap the sum.
  EXPECT_DOUBLE_EQ((SpendAsk{2.5, 4, 5, "yes", std::nullopt, std::nullopt}).total(), 6.5);
}

TEST(SpendQuestions, SpendPartCoding) {
  SpendAsk full{2.5, 4, 5, "yes", MadeKind::music, std::string("google/lyria-3-clip")};
  JSONValue v = encode(full);
  EXPECT_EQ(
      v,
      JSONValue::parse(
          R"({"choiceID":"yes","estimate":2.5,"kind":"music","limit":5,"turnoverSpent":4,"version":"google/lyria-3-clip"})"));
  EXPECT_EQ(decode<SpendAsk>(v), full);
  // An unset optional is left out of the object, not written as null.
  EXPECT_FALSE(encode(spendOf(1, "yes")).contains("kind"));
  for (const char* key : {"estimate", "turnoverSpent", "limit", "choiceID"}) {
    SCOPED_TRACE(key);
    // Both copies start from the full object, so each decode meets a single broken key. An array
    // is neither a number nor a string, so one wrong value serves for the four keys.
    JSONValue missing = v;
    missing.erase(key);
    EXPECT_THROW(decode<SpendAsk>(missing), KorvessanError);
    JSONValue mistyped = v;
    mistyped[key] = JSONValue::array();
    EXPECT_THROW(decode<SpendAsk>(mistyped), KorvessanError);
  }
  // Every field counts for equality and hashing.
  SpendAsk other = full;
  other.version = "google/lyria-3-pro";
  EXPECT_NE(other, full);
  EXPECT_NE(std::hash<SpendAsk>{}(other), std::hash<SpendAsk>{}(full));
}

class SpendQuestionStoreTest : public DirectingFixture {};

TEST_F(SpendQuestionStoreTest, OnlySpendQuestionsAreValidated) {
  // A plain question may carry a spend part the rules would refuse.
  EditorQuestion plain = asking("question", {choice("a", "A"), choice("b", "B")}, spendOf(0, "nothing"));
  EXPECT_NO_THROW(store->turnovers().ask(plain));
  EditorQuestion spend = asking("spend", {choice("a", "yes"), choice("b", "no")}, spendOf(2.5, "yes"));
  // "yes" is only a label here and the ids are "a" and "b", so the spend names no choice.
  expectRefusal([&] { store->turnovers().ask(spend); }, "invalid_question", needsChoice);
  // The refused question left no row behind.
  EXPECT_EQ(cli("SELECT id FROM questions;"), "question-question\n");
}

}  // namespace
