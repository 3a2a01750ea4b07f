/*
 * Prepares the form for keeping a suggested rule and then writes the rule to the store. The form
 * holds copies of the applied styles and the suggestion, and keeping reads its area, its film
 * style and the rules to replace from those copies. The words and the chosen style come in
 * separately, since the director may have changed them from the form's starting values.
 */
#include "app/rooms/cut/KeepRule.hpp"

#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan::KeepRule {

// Walks the applied rules instead of the suggestion's ids, which gives the applied order and drops
// ids that no applied rule has: ids c, x, a against rules a, b, c give a, c.
std::vector<AppliedStyle::Rule> Form::replaced() const {
  std::vector<AppliedStyle::Rule> out;
  if (!suggestion || !suggestion->replaces) return out;
  const auto& ids = *suggestion->replaces;
  for (const AppliedStyle::Rule& rule : applied.rules())
    if (std::find(ids.begin(), ids.end(), rule.rule.id) != ids.end()) out.push_back(rule);
  return out;
}

// Choosing the film's style when there is none gives the house text, matching where the rule would
// then be kept.
std::string Form::explanation(bool choice) const {
  if (choice && applied.style)
    return "It goes into " + applied.style->name + ". Films in that style follow it from their next turnover.";
  return "It goes into your house style. Every film follows it, unless its style says otherwise.";
}

Form make(const AppliedStyle& applied, const std::optional<RuleSuggestion>& suggestion) {
  Form form;
  form.applied = applied;
  form.suggestion = suggestion;
  form.text = suggestion ? suggestion->text : "";
  // Without a suggestion the film's style is still the starting choice, if it has one; without a
  // film style it is the house whatever the scope says.
  form.inStyle = applied.style.has_value() && !(suggestion && suggestion->scope == "house");
  return form;
}

// Counts graphemes, not bytes, so a letter with a combining accent is one. Blank text trims to
// nothing and is refused; 300 passes and 301 doesn't.
bool canKeep(const std::string& text) {
  const std::string words = text::trimmed(text);
  return !words.empty() && text::graphemeCount(words) <= 300;
}

void keep(FilmModel& model, const Form& form, const std::string& noteID, const std::string& text, bool inStyle) {
  if (model.isPreview() || !model.runtime()) return;
  const std::string words = text::trimmed(text);
  const std::optional<std::string> area = form.suggestion ? form.suggestion->area : std::nullopt;
  const bool intoFilmStyle = inStyle && form.hasFilmStyle();
  std::vector<std::string> replacing;
  for (const AppliedStyle::Rule& rule : form.replaced()) replacing.push_back(rule.rule.id);
  try {
    // The toast goes by the style the store reports back, not by the choice passed in.
    const KeptRule kept = model.runtime()->store().brief().keepRule(words, area, intoFilmStyle, replacing, noteID,
                                                                    LibraryFolders::stylesFolder());
    model.layers().setToast(
        Toast::make("Kept as a rule", kept.styleID == StyleLibrary::houseID
                                          ? "Every film follows it from its next turnover."
                                          : kept.styleName + " films follow it from their next turnover."));
  } catch (const KorvessanError& e) {
    model.state().setError(e.message());
  } catch (const std::exception& e) {
    model.state().setError(std::string(e.what()));
  }
  // Reached after a failure too, because neither handler returns.
  model.refresh(true);
}

}  // namespace korvessan::KeepRule
