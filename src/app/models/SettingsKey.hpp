#pragma once

// What the settings keep about the order in which conflicting notes win.

#include "core/directing/NoteKind.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvessan::SettingsKey {

// The five kinds in their natural order, joined by commas.
std::string defaultConflictOrder();

// The stored order repaired: the known kinds in the order given (exact raw
// values, first occurrence kept), then the missing ones in natural order.
// Always all five.
std::vector<NoteKind> conflictKinds(std::string_view text);

// The order written back: raw values joined by commas.
std::string conflictOrderText(const std::vector<NoteKind>& kinds);

// "Feeling › Story › Pace › Picture › Sound".
std::string conflictSummary(std::string_view text);

}  // namespace korvessan::SettingsKey
