/*
 * Builds the editor's questions, decides whether an answer agrees to spending, and codes questions
 * and their parts for JSON and hashing. A question holds its choices, its answer and its spend
 * request by value, so coding a question hands those on to the functions for the smaller types.
 * Choices are tied together by id alone: the answer and the spend request each name one, and
 * agreement means that they name the same one.
 */
#include "core/directing/EditorQuestion.hpp"

namespace korvessan {

// Takes its strings by value and moves them in, so a caller that passes temporaries pays for no
// copies.
QuestionChoice::QuestionChoice(std::string id_, std::string label_, std::optional<std::string> detail_,
                               std::optional<std::string> assetID_, bool recommended_)
    : id(std::move(id_)),
      label(std::move(label_)),
      detail(std::move(detail_)),
      assetID(std::move(assetID_)),
      recommended(recommended_) {}

// Has no parameter for the spend request, which starts absent. A spend question has to get it set
// afterwards, or agreedToSpend() stays false whatever the answer is.
EditorQuestion::EditorQuestion(std::string id_, std::optional<std::string> turnoverID_, std::string kind_,
                               std::vector<std::string> noteIDs_, std::string text_, std::optional<std::string> detail_,
                               std::vector<QuestionChoice> choices_, bool allowsText_,
                               std::optional<QuestionAnswer> answer_, double createdAt_)
    : id(std::move(id_)),
      turnoverID(std::move(turnoverID_)),
      kind(std::move(kind_)),
      noteIDs(std::move(noteIDs_)),
      text(std::move(text_)),
      detail(std::move(detail_)),
      choices(std::move(choices_)),
      allowsText(allowsText_),
      answer(std::move(answer_)),
      createdAt(createdAt_) {}

bool EditorQuestion::agreedToSpend() const {
  // The order matters, since each optional is tested before it is read. If the spend choice is
  // "choice-1", an answer of "choice-2" isn't agreement, and neither is an answer in words alone,
  // whatever it says.
  return kind == "spend" && spend && answer && answer->choiceID && *answer->choiceID == spend->choiceID;
}

void toJSON(JSONValue& out, const QuestionChoice& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "label", v.label);
  put(out, "detail", v.detail);
  put(out, "assetID", v.assetID);
  put(out, "recommended", v.recommended);
}

void fromJSON(const JsonIn& in, QuestionChoice& v) {
  in.req("id", v.id);
  in.req("label", v.label);
  in.opt("detail", v.detail);
  in.opt("assetID", v.assetID);
  in.req("recommended", v.recommended);
}

void feed(HashFeed& h, const QuestionChoice& v) {
  h(v.id, v.label, v.detail, v.assetID, v.recommended);
}

void toJSON(JSONValue& out, const QuestionAnswer& v) {
  out = JSONValue::object();
  put(out, "choiceID", v.choiceID);
  put(out, "text", v.text);
  put(out, "at", v.at);
}

// The choice and the text are both optional, so an answer can carry either, both or neither; only
// its time is required.
void fromJSON(const JsonIn& in, QuestionAnswer& v) {
  in.opt("choiceID", v.choiceID);
  in.opt("text", v.text);
  in.req("at", v.at);
}

void feed(HashFeed& h, const QuestionAnswer& v) {
  h(v.choiceID, v.text, v.at);
}

// The total isn't stored, because total() works it out from the estimate and the amount already
// spent.
void toJSON(JSONValue& out, const SpendAsk& v) {
  out = JSONValue::object();
  put(out, "estimate", v.estimate);
  put(out, "turnoverSpent", v.turnoverSpent);
  put(out, "limit", v.limit);
  put(out, "choiceID", v.choiceID);
  put(out, "kind", v.kind);
  put(out, "version", v.version);
}

// The kind and the version may be absent; the amounts and the agreeing choice may not, as
// agreement can't be judged without that id.
void fromJSON(const JsonIn& in, SpendAsk& v) {
  in.req("estimate", v.estimate);
  in.req("turnoverSpent", v.turnoverSpent);
  in.req("limit", v.limit);
  in.req("choiceID", v.choiceID);
  in.opt("kind", v.kind);
  in.opt("version", v.version);
}

void feed(HashFeed& h, const SpendAsk& v) {
  h(v.estimate, v.turnoverSpent, v.limit, v.choiceID, v.kind, v.version);
}

void toJSON(JSONValue& out, const EditorQuestion& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "turnoverID", v.turnoverID);
  put(out, "kind", v.kind);
  put(out, "noteIDs", v.noteIDs);
  put(out, "text", v.text);
  put(out, "detail", v.detail);
  put(out, "choices", v.choices);
  put(out, "allowsText", v.allowsText);
  put(out, "answer", v.answer);
  put(out, "createdAt", v.createdAt);
  put(out, "spend", v.spend);
}

// An absent answer means the question is still open, and an absent spend request means it can't
// count as agreed.
void fromJSON(const JsonIn& in, EditorQuestion& v) {
  in.req("id", v.id);
  in.opt("turnoverID", v.turnoverID);
  in.req("kind", v.kind);
  in.req("noteIDs", v.noteIDs);
  in.req("text", v.text);
  in.opt("detail", v.detail);
  in.req("choices", v.choices);
  in.req("allowsText", v.allowsText);
  in.opt("answer", v.answer);
  in.req("createdAt", v.createdAt);
  in.opt("spend", v.spend);
}

// The answer and the spend request are fed too, so a question's hash input covers its state and
// not just its wording.
void feed(HashFeed& h, const EditorQuestion& v) {
  h(v.id, v.turnoverID, v.kind, v.noteIDs, v.text, v.detail, v.choices, v.allowsText, v.answer, v.createdAt, v.spend);
}

}  // namespace korvessan
