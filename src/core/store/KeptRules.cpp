// Keeping a rule the editor suggested in a style of the director's library.

#include "core/Ids.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

// The text and the film's style are checked before anything is written. Then the replaced rules
// leave the library, the new one is kept, the film's copy of its style is refreshed and the note
// gets its mark, which needs the name of the saved style.
KeptRule BriefStore::keepRule(const std::string& text, const std::optional<std::string>& area, bool inFilmStyle,
                              const std::vector<std::string>& replacing, const std::optional<std::string>& noteID,
                              const std::filesystem::path& styles) {
  const std::string words = text::trimmed(text);
  // Counted after trimming and in graphemes, so a letter with a combining accent counts once; 300
  // passes, 301 is refused.
  if (words.empty() || text::graphemeCount(words) > 300)
    throw KorvessanError("invalid_rule", "A rule is one sentence of up to 300 characters.");
  const Brief brief = this->brief();

  std::string target = "house";
  if (inFilmStyle) {
    // The style is read only to see that it can be. A film without a style takes the same way out,
    // so the empty message never reaches the caller.
    try {
      if (!brief.style) throw KorvessanError("style_not_found", "");
      StyleLibrary::read(StyleLibrary::folder(*brief.style, styles));
    } catch (const KorvessanError&) {
      throw KorvessanError("style_not_found",
                           "This film\u2019s style isn\u2019t in your Styles folder any more. Keep it in your house "
                           "style.");
    }
    target = *brief.style;
  }

  std::optional<std::string> noteText;
  if (noteID)
    noteText = store_.database().read([&](Database& db) -> std::optional<std::string> {
      // A note without a row leaves the rule without a note text; this read does not refuse it.
      auto bytes = db.fetchValue("SELECT payload FROM comments WHERE id = ?", {*noteID});
      if (!bytes) return std::nullopt;
      return store::decodePayload<ReviewComment>(bytes->bytes()).text;
    });

  StyleRule rule{newID("rule"), StyleRule::areaOf(area.value_or("general")), words,
                 StyleRule::Kept{store_.read().name, noteText, store::now()}};

  if (!replacing.empty()) {
    const std::set<std::string> ids(replacing.begin(), replacing.end());
    auto holds = [&](const Style& s) {
      // Held in a local so that both iterators come from the same list.
      const std::vector<StyleRule> rules = s.rules();
      return std::any_of(rules.begin(), rules.end(), [&](const StyleRule& r) { return ids.count(r.id) > 0; });
    };
    if (brief.style) {
      std::optional<Style> filmStyle;
      // A film style that can't be read is passed over, so a rule for the house style can still be
      // kept.
      try {
        filmStyle = StyleLibrary::read(StyleLibrary::folder(*brief.style, styles));
      } catch (const KorvessanError&) {
      }
      if (filmStyle && holds(*filmStyle)) StyleLibrary::remove(ids, *brief.style, styles);
    }
    // The house style is searched as well, whichever style the new rule goes to, because a
    // replaced id may be in either.
    if (holds(StyleLibrary::house(styles))) StyleLibrary::remove(ids, "house", styles);
  }

  Style saved = StyleLibrary::keep(rule, target, styles);
  // Keeping a rule in the house style with nothing to replace skips the refresh. With something to
  // replace it runs even for the house style, as the removal above may have changed the film's own
  // style.
  if (brief.style && !(target == "house" && replacing.empty())) {
    try {
      refreshStyle(styles);
    } catch (const KorvessanError&) {
      // The rule is kept in the library; the film's copy catches up on the next refresh.
    }
  }

  KeptRule kept{rule.id, target, saved.name};
  // The kept rule goes on the note's latest answer.
  if (noteID)
    store_.notes().modifyNote(*noteID, "feedback.updated", "Kept a rule", [&](ReviewComment& note, Database&) {
      if (note.answers && !note.answers->empty()) note.answers->back().keptRule = kept;
    });
  return kept;
}

}  // namespace korvessan
