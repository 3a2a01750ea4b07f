#pragma once

namespace korvessan::KitMotion {

// Read afresh at each call: the interface preference "reduceMotion" ("on" or
// "off"), else the desktop's own setting where one can be read (GNOME's
// enable-animations turned off), else false.
bool reducesMotion();

// GNOME's "high-contrast" accessibility setting, read afresh at each call;
// off where it can't be read.
bool increasedContrast();

}  // namespace korvessan::KitMotion
