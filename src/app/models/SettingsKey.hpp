#pragma once

// The interface preferences' factory values, the order in which conflicting
// notes win, and whether views hold their motion back.

#include "app/kit/KitMotion.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/store/InterfaceDefaults.hpp"

#include <optional>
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

// What a kind's row says under its name: "How it should feel"…
std::string conflictDescription(NoteKind kind);

// The order with `kind` swapped `step` places towards the far end, the step
// stopping at the ends; nothing when the kind can't move (the first up, the
// last down), so nothing is stored.
std::optional<std::string> movedConflictOrder(std::string_view order, NoteKind kind, int step);

// The order with the kind whose raw value is `dropped` in `target`'s former
// place (from above it lands below the target, from below above it);
// nothing for text that names no kind or a kind dropped on itself.
std::optional<std::string> droppedConflictOrder(std::string_view order, std::string_view dropped, NoteKind target);

}  // namespace korvessan::SettingsKey
