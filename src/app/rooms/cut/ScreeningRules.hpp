#pragma once

// The screening's decisions that need no window: the idle time, the keys,
// shuttle rates, where a time sits on the strip, moving by scenes, the
// one-second rule of marks and the spoken and counted texts.

#include "app/kit/KitValues.hpp"
#include "core/store/SharedSettings.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::ScreeningRules {

// "hideControlsAfter": a number as it stands; text by its number characters
// and points kept in order (0 when they make no decimal number); else the
// factory value.
double hideAfter(const std::optional<SettingsStore::Value>& stored);

enum class KeyAction {
  none,  // not the stage's: wake the controls and pass it on
  togglePlayback,
  end,
  seekBack,
  seekForward,
  previousScene,
  nextScene,
  mark,
  shuttleBack,
  stop,
  shuttleForward,
  fullScreen,
};

struct KeyPress {
  int key = 0;       // Qt::Key
  std::string text;  // what the press types, UTF-8
  bool shift = false;
  bool control = false;  // Ctrl or Meta
};

struct KeyDecision {
  bool handled = false;
  KeyAction action = KeyAction::none;
  bool wakes = false;  // an ignored key that still wakes the controls
  friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};

// Ignored without waking while typing or with Ctrl or Meta held.
KeyDecision decideKey(const KeyPress& press, bool typing);

// J: −1, −2, −4 while playing backwards; L: 1, 2, 4 while playing forwards.
float shuttleBack(bool playing, float rate);
float shuttleForward(bool playing, float rate);

// The x of a time across a strip of scenes laid side by side with 2-point gaps.
double stripX(double t, const std::vector<StripScene>& scenes, double duration, double width);

// The start to seek to for a step of scenes, or none.
std::optional<double> jumpScene(const std::vector<StripScene>& scenes, double position, int by);

// N near the last mark: under half a second nothing, under a second that
// mark's toast again, else a new mark.
enum class MarkChoice { nothing, showLast, drop };
MarkChoice markChoice(std::optional<double> lastTime, double position);

// "42 seconds", "1 minute 30", "62 minutes 5".
std::string spoken(double seconds);
// "No marks", "1 mark", "3 marks".
std::string markCount(int marks);

}  // namespace korvessan::ScreeningRules
