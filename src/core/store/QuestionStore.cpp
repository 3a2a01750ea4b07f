// The editor's questions: asking (from its question tool) and the director's
// answer (from the application). One row each in `questions`.

#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"

#include <cmath>

namespace korvessan {

// A question lives as one JSON payload row whose `created_at` column sets the listing order,
// oldest first. `ask` checks the question, clears any answer it carries, stamps the time and
// writes the row. `answerQuestion` later reads that row back, checks the reply against the stored
// choices and rewrites the payload alone, so the question keeps its place in the list. Both write
// their event inside the same write as the row.
std::vector<EditorQuestion> TurnoverStore::questions() {
  auto rows = store_.database().read(
      [](Database& db) { return db.fetchAll("SELECT payload FROM questions ORDER BY created_at"); });
  std::vector<EditorQuestion> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(store::decodePayload<EditorQuestion>(row.bytes("payload")));
  return out;
}

// Runs only for the "spend" kind, after `ask` has checked the number of choices. It returns at the
// first choice whose id equals `choiceID`; falling out of the loop means no choice agrees to the
// spend.
void TurnoverStore::validateSpendQuestion(const EditorQuestion& question) {
  if (!question.spend) throw KorvessanError("invalid_question", "A spend question needs spend: {estimate, choiceID}.");
  const double estimate = question.spend->estimate;
  // The finite test is what stops infinity, which would pass `> 0`; zero, negative amounts and NaN
  // fail as well.
  if (!(std::isfinite(estimate) && estimate > 0))
    throw KorvessanError("invalid_question", "A spend question\u2019s estimate is a positive amount in dollars.");
  for (const auto& choice : question.choices)
    if (choice.id == question.spend->choiceID) return;
  throw KorvessanError("invalid_question", "spend.choiceID must name the choice that agrees to spend.");
}

EditorQuestion TurnoverStore::ask(const EditorQuestion& question) {
  if (text::trimmed(question.text).empty() || text::graphemeCount(question.text) > 4'000)
    throw KorvessanError("invalid_question", "A question needs words.");
  const size_t choices = question.choices.size();
  // A "cant" report may come with no choices at all, and can then be answered only in words. The
  // other two kinds need 2 to 4, so one choice or five is refused, as is an unknown kind.
  bool fits = ((question.kind == "question" || question.kind == "spend") && choices >= 2 && choices <= 4) ||
              (question.kind == "cant" && choices <= 4);
  if (!fits)
    throw KorvessanError("invalid_question", "Questions carry 2\u20134 concrete choices; can't-do reports up to 4.");
  if (question.kind == "spend") validateSpendQuestion(question);

  EditorQuestion stored = question;
  stored.answer.reset();
  stored.createdAt = store::now();
  return store_.database().write([&](Database& db) {
    // Asking again under an id already stored replaces that row, and an answer given earlier goes
    // with it.
    db.execute("INSERT OR REPLACE INTO questions (id, payload, created_at) VALUES (?, ?, ?)",
               {stored.id, store::payload(stored), stored.createdAt});
    store::writeEvent(db, "question.created", store::currentRevision(db),
                      stored.kind == "cant" ? "The editor can't do a note" : "The editor has a question");
    return stored;
  });
}

EditorQuestion TurnoverStore::answerQuestion(const std::string& id, const std::optional<std::string>& choiceID,
                                             const std::optional<std::string>& text) {
  return store_.database().write([&](Database& db) {
    auto bytes = db.fetchValue("SELECT payload FROM questions WHERE id = ?", {id});
    if (!bytes) throw KorvessanError("question_not_found", "Question not found.");
    auto question = store::decodePayload<EditorQuestion>(bytes->bytes());
    if (choiceID) {
      bool known = false;
      for (const auto& choice : question.choices) known = known || choice.id == *choiceID;
      if (!known) throw KorvessanError("invalid_choice", "Pick one of the editor's choices.");
    }
    // Text of nothing but whitespace counts as no text: with a choice it is dropped, without one
    // the answer is refused.
    std::optional<std::string> words;
    if (text) {
      std::string trimmed = text::trimmed(*text);
      if (!trimmed.empty()) words = std::move(trimmed);
    }
    if (!choiceID && !words) throw KorvessanError("invalid_answer", "Pick a choice or say what you want.");
    // A choice and words may be kept together. Answering a second time overwrites the first
    // answer.
    question.answer = QuestionAnswer{choiceID, words, store::now()};
    db.execute("UPDATE questions SET payload = ? WHERE id = ?", {store::payload(question), id});
    store::writeEvent(db, "question.answered", store::currentRevision(db), "You answered the editor");
    return question;
  });
}

}  // namespace korvessan
