/*
 * Builds an AnswerInput and carries it to and from JSON. toJSON and fromJSON name the same ten
 * keys, so a field added or renamed in one needs the same change in the other, or it is lost on a
 * round trip.
 */
#include "core/directing/AnswerInput.hpp"

namespace korvessan {

// Strings, options and rule come by value and are moved into place, so a caller passing
// temporaries pays for no deep copy.
AnswerInput::AnswerInput(std::optional<std::string> noteID_, std::string summary_, std::optional<std::string> delta_,
                         std::optional<double> start_, std::optional<double> end_,
                         std::optional<std::vector<NoteOption>> options_, std::optional<std::string> preferred_,
                         std::optional<bool> unasked_, std::optional<NoteKind> kind_,
                         std::optional<RuleSuggestion> rule_)
    : noteID(std::move(noteID_)),
      summary(std::move(summary_)),
      delta(std::move(delta_)),
      start(start_),
      end(end_),
      options(std::move(options_)),
      preferred(std::move(preferred_)),
      unasked(unasked_),
      kind(kind_),
      rule(std::move(rule_)) {}

void toJSON(JSONValue& out, const AnswerInput& v) {
  out = JSONValue::object();
  put(out, "noteID", v.noteID);
  put(out, "summary", v.summary);
  put(out, "delta", v.delta);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "options", v.options);
  put(out, "preferred", v.preferred);
  put(out, "unasked", v.unasked);
  put(out, "kind", v.kind);
  put(out, "rule", v.rule);
}

// Only summary goes through req. start and end are read independently, so nothing here checks that
// a stretch has both.
void fromJSON(const JsonIn& in, AnswerInput& v) {
  in.opt("noteID", v.noteID);
  in.req("summary", v.summary);
  in.opt("delta", v.delta);
  in.opt("start", v.start);
  in.opt("end", v.end);
  in.opt("options", v.options);
  in.opt("preferred", v.preferred);
  in.opt("unasked", v.unasked);
  in.opt("kind", v.kind);
  in.opt("rule", v.rule);
}

}  // namespace korvessan
