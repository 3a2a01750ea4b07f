#pragma once

// The interface preferences' factory values, the order in which conflicting
// notes win, and whether views hold their motion back.

#include "app/kit/KitMotion.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/store/InterfaceDefaults.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvessan::SettingsKey {

// The 31 keys with their factory values, built anew at each call; the
// registered layer under the interface's preferences, never written.
InterfaceDefaults::Table defaults();

// The five kinds in their natural order, joined by commas.
std::string defaultConflictOrder();

// "reduceMotion" exactly "on" or "off", else the desktop's setting.
using KitMotion::reducesMotion;

// The stored order repaired: the known kinds in the order given (exact raw
// values, first occurrence kept), then the missing ones in natural order.
// Always all five.
std::vector<NoteKind> conflictKinds(std::string_view text);

// The order written back: raw values joined by commas.
std::string conflictOrderText(const std::vector<NoteKind>& kinds);

// "Feeling › Story › Pace › Picture › Sound".
std::string conflictSummary(std::string_view text);

}  // namespace korvessan::SettingsKey
