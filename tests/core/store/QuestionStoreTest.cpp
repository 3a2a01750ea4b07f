/*
 * Checks how the editor's questions are asked, stored and answered through the turnover store. A
 * question built by the fixture goes through ask(), which refuses malformed ones and stores the
 * rest as open, and answerQuestion() then adds or replaces the answer. Results are read three
 * ways: the returned value, the JSON payload in the questions table, and the events written along
 * the way.
 */
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class QuestionStoreTest : public DirectingFixture {
protected:
  // Builds a valid question unless the arguments make it bad. The id comes from kind and number of
  // choices, so two calls with the same pair give the same id and the second would replace the
  // first when asked. Choice ids run from choice-1, with labels from "Take 1".
  static EditorQuestion question(const std::string& kind, size_t choices, std::string text = "Which take?") {
    std::vector<QuestionChoice> list;
    for (size_t i = 1; i <= choices; ++i)
      list.emplace_back("choice-" + std::to_string(i), "Take " + std::to_string(i), std::nullopt, std::nullopt, i == 1);
    return EditorQuestion("question-" + kind + std::to_string(choices), std::string("turnover-1"), kind, {"n1"},
                          std::move(text), std::nullopt, std::move(list), true, std::nullopt, 0);
  }
};

TEST_F(QuestionStoreTest, AskingChecksTheQuestion) {
  const std::string choicesMessage = "Questions carry 2\u20134 concrete choices; can't-do reports up to 4.";
  EditorQuestion spendWithoutPart = question("spend", 2);
  EditorQuestion spendAtZero = question("spend", 2);
  spendAtZero.spend = SpendAsk{0, 0, 10, "choice-1", std::nullopt, std::nullopt};
  EditorQuestion spendOnLabel = question("spend", 2);
  // "Take 1" is the label of a choice, not its id, and must not be accepted in its place.
  spendOnLabel.spend = SpendAsk{2.5, 1, 10, "Take 1", MadeKind::music, std::nullopt};
  // Has too many choices and no spend part as well. The expected message is the one about choices,
  // so the count is checked first.
  EditorQuestion spendOfFive = question("spend", 5);
  EditorQuestion spendAtInfinity = question("spend", 2);
  // Infinity is greater than zero, so checking only for a positive amount would let it pass.
  spendAtInfinity.spend = SpendAsk{INFINITY, 0, 10, "choice-1", std::nullopt, std::nullopt};
  // The counts sit just outside the limits: 1 and 5 for a question, 5 for a can't-do report. An
  // unknown kind gets the same message even with two choices. A text of 4001 characters is refused
  // here, while one of 4000 is accepted further down.
  struct Case {
    EditorQuestion q;
    const char* message;
  } refused[] = {
      {question("question", 1), choicesMessage.c_str()},
      {question("question", 5), choicesMessage.c_str()},
      {question("cant", 5), choicesMessage.c_str()},
      {question("other", 2), choicesMessage.c_str()},
      {question("question", 2, " \n "), "A question needs words."},
      {question("question", 2, std::string(4001, 'a')), "A question needs words."},
      {spendOfFive, choicesMessage.c_str()},
      {spendWithoutPart, "A spend question needs spend: {estimate, choiceID}."},
      {spendAtZero, "A spend question\u2019s estimate is a positive amount in dollars."},
      {spendAtInfinity, "A spend question\u2019s estimate is a positive amount in dollars."},
      {spendOnLabel, "spend.choiceID must name the choice that agrees to spend."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.q.id + ": " + c.message);
    expectRefusal([&] { store->turnovers().ask(c.q); }, "invalid_question", c.message);
  }

  commitSomething();  // question events carry the film's current revision
  // A can't-do report may have no choices at all. The leading spaces must survive, as text is
  // stored as given even though blank text is refused.
  EditorQuestion cant = question("cant", 0, "  Can't: the scene is locked.");
  // An answer sent along with the question must be dropped when it is asked.
  cant.answer = QuestionAnswer{std::string("x"), std::nullopt, 1};
  EditorQuestion stored;
  // The 2 is the film's revision after the commit above; the next test commits nothing and expects
  // 1.
  expectEvents([&] { stored = store->turnovers().ask(cant); }, "question.created|2|The editor can't do a note\n");
  EXPECT_FALSE(stored.answer);  // asked open
  JSONValue row = payload("questions", cant.id);
  EXPECT_EQ(row["text"], "  Can't: the scene is locked.");
  EXPECT_EQ(row["choices"], JSONValue::array());
  EXPECT_FALSE(row.contains("answer"));
  // The column and the payload each hold the creation time and must agree.
  EXPECT_EQ(cli("SELECT created_at = json_extract(payload, '$.createdAt') FROM questions;"), "1\n");

  EditorQuestion spend = question("spend", 4, std::string(4000, 'a'));
  spend.spend = SpendAsk{3.5, 4.25, 5, "choice-2", MadeKind::music, std::string("v2")};
  expectEvents([&] { store->turnovers().ask(spend); }, "question.created|2|The editor has a question\n");
  EXPECT_EQ(payload("questions", spend.id)["spend"]["kind"], "music");
  // Asking again under the same id replaces the question, answer and all.
  store->turnovers().answerQuestion(spend.id, std::string("choice-2"), std::nullopt);
  store->turnovers().ask(spend);
  // Two rows, not three: the repeated spend question took the place of its earlier row.
  EXPECT_EQ(cli("SELECT COUNT(*) FROM questions;"), "2\n");
  EXPECT_FALSE(payload("questions", spend.id).contains("answer"));
  std::vector<EditorQuestion> listed = store->turnovers().questions();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, cant.id);
}

TEST_F(QuestionStoreTest, AnsweringTheEditor) {
  // The agreeing choice is choice-2, so that agreement can't come from simply taking the first
  // one.
  EditorQuestion q = question("spend", 2);
  q.allowsText = false;
  q.spend = SpendAsk{3, 0, 5, "choice-2", std::nullopt, std::nullopt};
  store->turnovers().ask(q);
  expectRefusal([&] { store->turnovers().answerQuestion("question-none", std::string("choice-1"), std::nullopt); },
                "question_not_found", "Question not found.");
  expectRefusal([&] { store->turnovers().answerQuestion(q.id, std::string("Take 1"), std::nullopt); }, "invalid_choice",
                "Pick one of the editor's choices.");
  // No choice and only white space amounts to no answer.
  expectRefusal([&] { store->turnovers().answerQuestion(q.id, std::nullopt, std::string(" \n ")); }, "invalid_answer",
                "Pick a choice or say what you want.");

  EditorQuestion answered;
  // With a valid choice, blank text is no error; it is left out of the stored answer.
  expectEvents([&] { answered = store->turnovers().answerQuestion(q.id, std::string("choice-2"), std::string("  ")); },
               "question.answered|1|You answered the editor\n");
  EXPECT_TRUE(answered.agreedToSpend());
  EXPECT_FALSE(payload("questions", q.id)["answer"].contains("text"));
  // Words alone are taken whatever allowsText says, and replace the earlier answer.
  expectEvents(
      [&] { answered = store->turnovers().answerQuestion(q.id, std::nullopt, std::string(" Only if it's cheap. ")); },
      "question.answered|1|You answered the editor\n");
  // The new answer names no choice, so the earlier agreement to spend must not carry over.
  EXPECT_FALSE(answered.agreedToSpend());
  JSONValue row = payload("questions", q.id);
  // An answer's text is trimmed, unlike the text of a question.
  EXPECT_EQ(row["answer"]["text"], "Only if it's cheap.");
  EXPECT_FALSE(row["answer"].contains("choiceID"));
}

}  // namespace
