// The editor's questions to the director: a choice to make, a note it can't
// do as written, or a request to spend past the turnover's limit; and the
// questions read back with their answers.

#include "tools/directing/DirectingHandlers.hpp"

#include "core/Ids.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/directing/DirectingArguments.hpp"
#include "tools/directing/DirectingTools.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// One choice as the editor sends it; without an id it is numbered by place.
struct ChoiceInput {
  std::optional<std::string> id;
  std::string label;
  std::optional<std::string> detail;
  std::optional<std::string> assetID;
  std::optional<bool> recommended;
};

void fromJSON(const JsonIn& in, ChoiceInput& v) {
  in.opt("id", v.id);
  in.req("label", v.label);
  in.opt("detail", v.detail);
  in.opt("assetID", v.assetID);
  in.opt("recommended", v.recommended);
}

}  // namespace

namespace DirectingHandlers {

// Builds the whole question before the commit begins: choices first, then the notes it refers to,
// then the spend part, which needs the choices with their final ids. A refusal at any of these
// steps files nothing.
ToolResponse ask(ToolRuntime& runtime, const JSONValue& arguments) {
  namespace args = DirectingArguments;
  ProjectStore& store = runtime.store();

  std::vector<QuestionChoice> choices;
  std::vector<JSONValue> given = args::list(arguments, "choices");
  for (size_t i = 0; i < given.size(); ++i) {
    auto input = args::element<ChoiceInput>(given[i]);
    // The number is the place in the list counted from 1, and choices with their own id count too:
    // no id, "b", no id gives "choice-1", "b", "choice-3".
    choices.emplace_back(input.id.value_or("choice-" + std::to_string(i + 1)), input.label, input.detail, input.assetID,
                         input.recommended.value_or(false));
  }

  std::vector<std::string> noteIDs;
  // Entries that aren't strings are passed over.
  for (const JSONValue& id : args::list(arguments, "noteIDs"))
    if (id.is_string()) noteIDs.push_back(id.get<std::string>());
  // The notes are read only when the question names some, and a single unknown id refuses the
  // whole question.
  if (!noteIDs.empty()) {
    std::vector<ReviewComment> notes = store.notes().notes();
    for (const std::string& id : noteIDs)
      if (std::none_of(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.id == id; }))
        throw KorvessanError("feedback_not_found", "Note " + id + " not found.");
  }

  std::string id = newID("question");
  std::optional<std::string> turnoverID = args::text(arguments, "turnoverID");
  std::string kind = json::requiredString(arguments, "kind");
  std::string text = json::requiredString(arguments, "text");
  std::optional<std::string> detail = args::text(arguments, "detail");
  // A written answer is allowed unless the call says false.
  bool allowsText = args::flag(arguments, "allowsText").value_or(true);

  EditorQuestion question(id, turnoverID, kind, noteIDs, text, detail, choices, allowsText, std::nullopt, 0);
  // Takes the question's own choices, so spend.choiceID can name an id given out above, such as
  // "choice-2". For other kinds the result is empty.
  question.spend = DirectingTools(runtime).madeSpendAsk(arguments, kind, question.choices, turnoverID);

  ToolRuntime::beginCommit();
  return ToolResponse{encode(store.turnovers().ask(question)), {}, {}};
}

ToolResponse questions(ToolRuntime& runtime, const JSONValue&) {
  return ToolResponse{JSONValue{{"questions", encode(runtime.store().turnovers().questions())}}, {}, {}};
}

}  // namespace DirectingHandlers

// Ties the kind "spend" and the `spend` argument together: one without the other is refused as
// "invalid_question". The caller supplies the estimate and the agreeing choice; the amount spent
// and the limit are looked up here, never taken from the call.
std::optional<SpendAsk> DirectingTools::madeSpendAsk(const JSONValue& arguments, const std::string& kind,
                                                     const std::vector<QuestionChoice>& choices,
                                                     const std::optional<std::string>& turnoverID) {
  const JSONValue& spend = json::member(arguments, "spend");
  if (kind != "spend") {
    // The usual case for every other kind: no spend given and none recorded.
    if (spend.is_null()) return std::nullopt;
    throw KorvessanError("invalid_question", "spend goes with kind spend.");
  }
  const JSONValue& estimate = json::member(spend, "estimate");
  const JSONValue& choiceID = json::member(spend, "choiceID");
  if (!estimate.is_number() || !choiceID.is_string())
    throw KorvessanError("invalid_question", "A spend question needs spend: {estimate, choiceID}.");
  // A reference into `arguments`, which outlives this call, so nothing is copied.
  const std::string& named = choiceID.get_ref<const std::string&>();
  // The agreeing choice may be named by id or by label, and the first match in list order is
  // taken. With "choice-1" labelled "Go ahead", both "choice-1" and "Go ahead" find it.
  auto agreeing = std::find_if(choices.begin(), choices.end(),
                               [&](const QuestionChoice& c) { return c.id == named || c.label == named; });
  if (agreeing == choices.end())
    throw KorvessanError("invalid_question", "spend.choiceID must name the choice that agrees to spend.");
  // The figures are what the ledger and the settings say now; spending
  // between the question and its answer is caught again when making.
  const std::vector<SpendEntry> entries = SpendLedger::entries();
  // Read for the film's id, by which the ledger entries are summed together with the turnover.
  const Project film = store().read();
  SpendAsk ask;
  ask.estimate = estimate.get<double>();
  ask.turnoverSpent = SpendLedger::turnoverSpent(entries, film.id, turnoverID);
  ask.limit = SharedSettings::spendAskAbove();
  // Keeps the id even when the call named the label, so the stored ask refers to its choice in one
  // way only.
  ask.choiceID = agreeing->id;
  // Kind and version are extras: when absent or not a string, the field keeps the default it has
  // in a new SpendAsk.
  if (const JSONValue& made = json::member(spend, "kind"); made.is_string())
    ask.kind = enumFromName<MadeKind>(made.get_ref<const std::string&>());
  if (const JSONValue& version = json::member(spend, "version"); version.is_string())
    ask.version = version.get<std::string>();
  return ask;
}

}  // namespace korvessan
