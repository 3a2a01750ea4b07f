#pragma once

// What the director's script and breakdown edits, and the editor's passes on
// both, do alike.

#include "core/prep/PrepDocuments.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::prep {

// Written notes go to the editor, blank ones are dropped; "no_notes" when none can go.
void turnOver(std::vector<PrepNote>& notes);
// The director's answer, now.
void answer(PrepQuestion& question, const std::optional<std::string>& choiceID, const std::optional<std::string>& text);
// The editor's replies to turned-over notes, named by id or number; what names
// no such note comes back as a sentence.
void reply(std::vector<PrepNote>& notes, const std::map<std::string, std::string>& replies,
           std::vector<std::string>& refused);
// Trimmed, or nothing when that leaves nothing.
std::optional<std::string> nilIfEmpty(const std::optional<std::string>& text);

}  // namespace korvessan::prep
