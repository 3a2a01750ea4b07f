#pragma once

// The cut room's keys as one decision: a key press and what the film shows
// at that moment give "handled" or "ignored" and the name of the action to
// run; `run` then does it on the film. Ctrl reads as the command key and
// Alt as the option key.

#include "core/model/ReviewComment.hpp"

#include <QString>
#include <Qt>

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace CutKeys {

struct Press {
  int key = 0;   // Qt::Key
  QString text;  // the characters as typed
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool autoRepeat = false;
};

enum class Tab { sheet, questions, outside };

// What the decision reads of the film and the room.
struct State {
  bool textHasFocus = false;
  bool overlayOpen = false;  // a sheet, the command menu or the shortcuts list
  bool reelOpen = false;
  bool abPresent = false;  // the A/B players of an options or cuts comparison
  bool abPlaying = false;
  bool comparingNote = false;
  bool comparingCuts = false;
  Tab tab = Tab::sheet;
  bool waitingQuestion = false;
  bool questionHasChoice = false;  // the waiting question has a chosen answer
  bool selectedAnswer = false;     // on the sheet tab only
  bool answerHasOptions = false;
  bool answerUndecided = false;
  bool pictureLocked = false;
  bool composerShown = true;
  bool looksBack = false;
  bool selectedNote = false;
  bool selectedDraft = false;           // the selected note is a draft
  bool selectedBeforeTurnover = false;  // draft, written or reopened
  bool selectedHasRange = false;
  bool anchorEditable = false;
  bool selectedOutside = false;
  bool replying = false;
  bool drawing = false;     // the box or the stretch tool
  bool correcting = false;  // a read-back correction is typed
  bool writing = false;     // a note is open in the composer
  bool watchingChosenCut = false;
  bool lockingScenes = false;
  bool playingAnswer = false;
  bool playingHasOptions = false;
  bool playingUndecided = false;
};

struct Decision {
  bool handled = false;
  // Empty: nothing runs (a consumed press, or an ignored one).
  std::string action;
  // The action's number: a step, a side, a note kind or a rate.
  int value = 0;
  friend bool operator==(const Decision&, const Decision&) = default;
};

// The modifiers that count: Shift, Ctrl, Alt and Meta.
Qt::KeyboardModifiers mods(Qt::KeyboardModifiers modifiers);
// 1 to 5 for Alt with one of the digit keys 1 to 5, else none.
std::optional<int> optionDigit(const Press& press);
// Typed text: not a special key, no control character in it.
bool printable(const Press& press);

Decision decide(const Press& press, const State& state);

// The state the film and its room are in now.
State state(FilmModel& film, bool textHasFocus);
// Runs a decision's action on the film.
void run(FilmModel& film, const Decision& decision, const Press& press);
// Both: the press decided on the film's state and its action run.
Decision press(FilmModel& film, const Press& press, bool textHasFocus);

}  // namespace CutKeys
}  // namespace korvessan
