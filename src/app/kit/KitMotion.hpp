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

// Calls `changed` on the main loop each time a Boolean of GNOME's settings
// changes, for as long as the watch lives; never where the setting can't be
// read.
class DesktopWatch {
public:
  DesktopWatch(const char* schemaID, const char* key, std::function<void()> changed);
  ~DesktopWatch();
  DesktopWatch(const DesktopWatch&) = delete;
  DesktopWatch& operator=(const DesktopWatch&) = delete;

private:
  std::function<void()> changed_;
  void* settings_ = nullptr;
  unsigned long handler_ = 0;
};

// The desktop's high-contrast setting, watched.
class ContrastWatch : public DesktopWatch {
public:
  explicit ContrastWatch(std::function<void()> changed);
};

// Tells every living `MotionWatch` that the interface's reduce-motion
// preference was written, on the application's thread whichever thread
// wrote it.
void motionPreferenceChanged();

// Calls `changed` each time the reduce-motion preference is written or the
// desktop's own animations setting changes, for as long as the watch lives:
// what reads `reducesMotion()` once can read it again then.
class MotionWatch {
public:
  explicit MotionWatch(std::function<void()> changed);
  ~MotionWatch();
  MotionWatch(const MotionWatch&) = delete;
  MotionWatch& operator=(const MotionWatch&) = delete;

private:
  std::function<void()> changed_;
  DesktopWatch desktop_;
};

}  // namespace korvessan::KitMotion
