#pragma once

// Keeping the rule an editor's answer suggests, in the house style or the
// film's own: the popover's starting values and texts, and the keeping. The
// styles shown are those of the moment the popover was made.

#include "core/directing/NoteOption.hpp"
#include "core/styles/Style.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace KeepRule {

struct Form {
  AppliedStyle applied;
  std::optional<RuleSuggestion> suggestion;
  std::string text;      // starts as the suggestion's words
  bool inStyle = false;  // starts on the film's style unless the answer says "house"

  bool hasFilmStyle() const { return applied.style.has_value(); }
  // The applied rules the suggestion takes the place of, in the applied order.
  std::vector<AppliedStyle::Rule> replaced() const;
  // What keeping into that choice means, for the line under the choice.
  std::string explanation(bool inStyle) const;
};

Form make(const AppliedStyle& applied, const std::optional<RuleSuggestion>& suggestion);
// Whether the words can be kept: trimmed, one to 300 characters as the store counts them.
bool canKeep(const std::string& text);
// Keeps the rule through the film's store: the toast on success, the error
// line on failure, the film read again either way. A preview, or a film
// without a store, keeps nothing.
void keep(FilmModel& model, const Form& form, const std::string& noteID, const std::string& text, bool inStyle);

}  // namespace KeepRule
}  // namespace korvessan
