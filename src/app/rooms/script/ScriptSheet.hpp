#pragma once

// The script sheet's decisions: its subtitle, the notes and questions in the
// order it lists them, the rows a note names, what the composer offers and
// sends, the guidance while the notes are empty, and an answer's line.

#include "app/pieces/PrepTexts.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::ScriptSheet {

// "2 waiting for Turn over · 1 with the editor · 3 done"; none without notes.
std::optional<std::string> subtitle(const AVScript& script);
// Dropped ones left out, by number; equal numbers keep their stored order.
std::vector<PrepNote> notes(const AVScript& script);
// The rows with a question: open ones first, each group oldest first.
std::vector<const AVRow*> questions(const AVScript& script);
// "Row 3", "Rows 4–6"; ids not in the script left out.
std::string anchor(const AVScript& script, const std::vector<std::string>& rowIDs);

struct Composer {
  std::optional<std::string> chip;  // none: "Select rows to leave a note"
  std::string line;                 // "Note 3 on" or "Select rows to leave a note"
  bool canSend = false;
};
Composer composer(const AVScript& script, const std::vector<std::string>& selected, const std::string& noteText);
// Spaces, tabs and line breaks off both ends.
std::string trimmed(const std::string& text);

struct Guidance {
  bool writing = false;
  std::string lead;  // while the editor writes: "I’m writing what we see …"
  std::vector<std::string> rules;
  std::string closing;
};
// `styleName` none when the brief names no style; at most five rules shown.
Guidance guidance(bool scriptRunActive, const std::optional<std::string>& styleName,
                  const std::vector<std::string>& rules);

// "You chose “Make it”. You said “…”", or "".
std::string answerLine(const PrepQuestion& question);
// A note's state chip, as every prep room shows it.
using PrepNotes::stateChip;

}  // namespace korvessan::ScriptSheet
