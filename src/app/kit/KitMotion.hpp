#pragma once

#include <functional>

namespace korvessan::KitMotion {

// Read afresh at each call: the interface preference "reduceMotion" ("on" or
// "off"), else the desktop's own setting where one can be read (GNOME's
// enable-animations turned off), else false.
bool reducesMotion();

// The desktop's own setting alone (GNOME's enable-animations turned off),
// whatever the interface preference says; false where it can't be read.
bool desktopReducesMotion();

// GNOME's "high-contrast" accessibility setting, read afresh at each call;
// off where it can't be read.
bool increasedContrast();

// Calls `changed` on the main loop each time the desktop's high-contrast
// setting changes, for as long as the watch lives; never where the setting
// can't be read.
class ContrastWatch {
public:
  explicit ContrastWatch(std::function<void()> changed);
  ~ContrastWatch();
  ContrastWatch(const ContrastWatch&) = delete;
  ContrastWatch& operator=(const ContrastWatch&) = delete;

private:
  std::function<void()> changed_;
  void* settings_ = nullptr;
  unsigned long handler_ = 0;
};

}  // namespace korvessan::KitMotion
