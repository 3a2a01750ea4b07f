#pragma once

namespace korvessan::KitMotion {

// Read afresh at each call: the interface preference "reduceMotion" ("on" or
// "off"), else the desktop's own setting where one can be read (GNOME's
// enable-animations turned off), else false.
bool reducesMotion();

}  // namespace korvessan::KitMotion
