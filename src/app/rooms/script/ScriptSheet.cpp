/*
 * Turns a script's notes, rows and questions into the texts and ordered lists a sheet shows. The
 * functions keep no state: each works from its arguments alone, so a caller asks again after a
 * change. Row ids become row numbers through one shared helper, which anchor and composer both use
 * to word their labels.
 */
#include "app/rooms/script/ScriptSheet.hpp"

#include "editor/jobs/PrepValues.hpp"

#include <algorithm>

namespace korvessan::ScriptSheet {

namespace {

// Keeps the order of the ids given and skips an id without a number, so the result can be shorter
// than the input or empty.
std::vector<int64_t> numbers(const AVScript& script, const std::vector<std::string>& rowIDs) {
  std::vector<int64_t> out;
  for (const std::string& id : rowIDs)
    if (auto n = script.numberOf(id)) out.push_back(*n);
  return out;
}

}  // namespace

std::optional<std::string> subtitle(const AVScript& script) {
  const auto w = int64_t(script.openNotes().size());
  const auto t = int64_t(script.turnedOver().size());
  const auto d = std::count_if(script.notes.begin(), script.notes.end(),
                               [](const PrepNote& n) { return n.state == PrepNoteState::done; });
  std::string out;
  // Zero counts add neither words nor a separator: 2, 0 and 3 give "2 waiting for Turn over · 3
  // done".
  auto piece = [&](int64_t n, const char* words) {
    if (n <= 0) return;
    if (!out.empty()) out += " \u00B7 ";
    out += std::to_string(n) + words;
  };
  piece(w, " waiting for Turn over");
  piece(t, " with the editor");
  piece(d, " done");
  if (out.empty()) return std::nullopt;
  return out;
}

std::vector<PrepNote> notes(const AVScript& script) {
  std::vector<PrepNote> out;
  for (const PrepNote& n : script.notes)
    if (n.state != PrepNoteState::dropped) out.push_back(n);
  std::stable_sort(out.begin(), out.end(), [](const PrepNote& a, const PrepNote& b) { return a.number < b.number; });
  return out;
}

// The pointers lead into script.rows, so they hold only while the script lives and its rows are
// not added to, removed or moved.
std::vector<const AVRow*> questions(const AVScript& script) {
  std::vector<const AVRow*> out;
  for (const AVRow& row : script.rows)
    if (row.question) out.push_back(&row);
  std::stable_sort(out.begin(), out.end(), [](const AVRow* a, const AVRow* b) {
    const bool aOpen = a->question->isOpen(), bOpen = b->question->isOpen();
    if (aOpen != bOpen) return aOpen;
    return a->question->createdAt < b->question->createdAt;
  });
  return out;
}

std::string anchor(const AVScript& script, const std::vector<std::string>& rowIDs) {
  std::vector<int64_t> n = numbers(script, rowIDs);
  if (n.size() == 1) return "Row " + std::to_string(n.front());
  return "Rows " + EditorJobs::rowList(n);
}

std::string trimmed(const std::string& text) {
  const char* blank = " \t\n\r";
  const size_t begin = text.find_first_not_of(blank);
  if (begin == std::string::npos) return {};
  // A non-blank character exists here, so the second search must succeed. For " ab " begin is 1
  // and the last is 2, giving length 2.
  return text.substr(begin, text.find_last_not_of(blank) - begin + 1);
}

Composer composer(const AVScript& script, const std::vector<std::string>& selected, const std::string& noteText) {
  Composer c;
  std::vector<int64_t> n = numbers(script, selected);
  // Tests the numbers found, not the selection: selected ids that the script has no number for
  // also end here, with no chip and canSend false.
  if (n.empty()) {
    c.line = "Select rows to leave a note";
    return c;
  }
  c.line = "Note " + std::to_string(script.nextNoteNumber()) + " on";
  c.chip = n.size() == 1 ? "Row " + std::to_string(n.front()) : "Rows " + EditorJobs::rowList(n);
  c.canSend = !trimmed(noteText).empty();
  return c;
}

Guidance guidance(bool scriptRunActive, const std::optional<std::string>& styleName,
                  const std::vector<std::string>& rules) {
  Guidance g;
  if (!scriptRunActive) {
    g.closing = "Notes wait here until you turn them over. What you type in a cell is yours, and the editor keeps it.";
    return g;
  }
  g.writing = true;
  g.lead = "I\u2019m writing what we see under each line, from " +
           (styleName ? "the " + *styleName + " style" : std::string("the brief")) + ".";
  // The min keeps the end iterator within a list shorter than five.
  g.rules.assign(rules.begin(), rules.begin() + std::min<size_t>(rules.size(), 5));
  g.closing = "Leave notes while I write. I\u2019ll read them when you turn them over.";
  return g;
}

std::string answerLine(const PrepQuestion& question) {
  std::string chosen, said;
  // An answer id that matches no choice leaves chosen empty, and answerText can still fill the
  // line.
  if (question.answer)
    for (const auto& choice : question.choices)
      if (choice.id == *question.answer) {
        chosen = "You chose \u201C" + choice.label + "\u201D.";
        break;
      }
  if (question.answerText) said = "You said \u201C" + *question.answerText + "\u201D";
  if (!chosen.empty() && !said.empty()) return chosen + " " + said;
  // At most one part has text here, so joining them needs no space.
  return chosen + said;
}

}  // namespace korvessan::ScriptSheet
