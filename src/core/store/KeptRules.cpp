// Keeping a rule the editor suggested in a style of the director's library.

#include "core/Ids.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Records the kept rule on the note's latest answer, with the note's event.
// Follows the note write of the directing store: updatedAt now, one event at
// the note's own revision, the note's cursor that event.
void recordOnNote(Database& db, const std::string& noteID, const KeptRule& kept) {
  auto bytes = db.fetchValue("SELECT payload FROM comments WHERE id = ?", {noteID});
  if (!bytes) throw KorvessanError("feedback_not_found", "Note not found.");
  ReviewComment note = store::decodePayload<ReviewComment>(bytes->bytes());
  if (note.answers && !note.answers->empty()) note.answers->back().keptRule = kept;
  note.updatedAt = store::now();
  note.cursor = store::writeEvent(db, "feedback.updated", note.editRevision, "Kept a rule");
  db.execute("UPDATE comments SET payload = ?, cursor = ? WHERE id = ?",
             {store::payload(note), note.cursor, noteID});
}

}  // namespace

KeptRule ProjectStore::keepRule(const std::string& text, const std::optional<std::string>& area, bool inFilmStyle,
                                const std::vector<std::string>& replacing, const std::optional<std::string>& noteID,
                                const std::filesystem::path& styles) {
  const std::string words = text::trimmed(text);
  if (words.empty() || text::graphemeCount(words) > 300)
    throw KorvessanError("invalid_rule", "A rule is one sentence of up to 300 characters.");
  const Brief brief = this->brief();

  std::string target = "house";
  if (inFilmStyle) {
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
    noteText = database().read([&](Database& db) -> std::optional<std::string> {
      // Every note, not only the first page: a film may have many.
      for (const Row& row : db.fetchAll("SELECT payload FROM comments ORDER BY cursor")) {
        ReviewComment note = store::decodePayload<ReviewComment>(row.at(0).bytes());
        if (note.id == *noteID) return note.text;
      }
      return std::nullopt;
    });

  StyleRule rule{newID("rule"), StyleRule::areaOf(area.value_or("general")), words,
                 StyleRule::Kept{read().name, noteText, store::now()}};

  if (!replacing.empty()) {
    const std::set<std::string> ids(replacing.begin(), replacing.end());
    auto holds = [&](const Style& s) {
      return std::any_of(s.rules.begin(), s.rules.end(), [&](const StyleRule& r) { return ids.count(r.id) > 0; });
    };
    if (brief.style) {
      std::optional<Style> filmStyle;
      try {
        filmStyle = StyleLibrary::read(StyleLibrary::folder(*brief.style, styles));
      } catch (const KorvessanError&) {
      }
      if (filmStyle && holds(*filmStyle)) StyleLibrary::remove(ids, *brief.style, styles);
    }
    if (holds(StyleLibrary::house(styles))) StyleLibrary::remove(ids, "house", styles);
  }

  Style saved = StyleLibrary::keep(rule, target, styles);
  if (brief.style && !(target == "house" && replacing.empty())) {
    try {
      refreshStyle(styles);
    } catch (const KorvessanError&) {
      // The rule is kept in the library; the film's copy catches up on the next refresh.
    }
  }

  KeptRule kept{rule.id, target, saved.name};
  if (noteID) database().write([&](Database& db) { recordOnNote(db, *noteID, kept); });
  return kept;
}

}  // namespace korvessan
