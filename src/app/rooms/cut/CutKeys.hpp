#pragma once

// The cut room's keys as one decision: a key press and what the film shows
// at that moment give "handled" or "ignored" and the action to run; `run`
// then does it on the film. Ctrl reads as the command key and
// Alt as the option key.

#include "core/directing/NoteKind.hpp"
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
  bool unlockAsked = false;  // the lock stage asks to confirm an unlock
  bool playingAnswer = false;
  bool playingHasOptions = false;
  bool playingUndecided = false;
};

// What a press does. `none`: nothing runs (a consumed press, or an ignored one).
enum class Action {
  none,
  // Moving: a step of −1 or 1.
  selectOutside,
  moveChoice,
  selectAdjacentNote,
  stepFrames,
  stepSecond,
  goToStart,
  goToEnd,
  // Playing.
  togglePlayback,
  abPlay,
  abPause,
  shuttle,  // a rate of −1, 0 or 1
  watchThrough,
  watchLatest,
  // Notes.
  mark,
  write,
  beginWriting,
  stopWriting,
  beginRegion,
  cancelDrawing,
  cancelCorrection,
  dropNote,
  stretchEdge,  // an edge
  setKind,      // a note kind
  showSheet,
  // Outside notes and questions.
  acceptOutside,
  declineOutside,
  editOutsideFirst,
  answerQuestion,
  // Answers and their options: a side.
  accept,
  useOption,
  reply,
  cancelReply,
  compareOptions,
  endCompareOptions,
  endCompareCuts,
  hear,
  pickOption,
  endLockingScenes,
  cancelUnlock,
  // The reel of changes.
  previousChange,
  nextChange,
  closeReel,
  reelAccept,
  reelUseOption,
  reelReply,
};

// The option or player an answer's keys name.
enum class AnswerSide { a, b };
// The stretch's edge that I and O move.
enum class Edge { in, out };

// Each action reads the one field of its kind; the others stay as made.
struct Decision {
  bool handled = false;
  Action action = Action::none;
  int step = 0;
  int rate = 0;
  AnswerSide side = AnswerSide::a;
  Edge edge = Edge::in;
  std::optional<NoteKind> kind;  // none: the digit names no kind
  friend bool operator==(const Decision&, const Decision&) = default;

  static Decision consumed() { return Decision{true}; }
  static Decision of(Action action) { return Decision{true, action}; }
  static Decision stepping(Action action, int step) { return Decision{true, action, step}; }
  static Decision shuttling(int rate) { return Decision{true, Action::shuttle, 0, rate}; }
  static Decision onSide(Action action, AnswerSide side) { return Decision{true, action, 0, 0, side}; }
  static Decision atEdge(Edge edge) { return Decision{true, Action::stretchEdge, 0, 0, AnswerSide::a, edge}; }
  static Decision ofKind(std::optional<NoteKind> kind) {
    return Decision{true, Action::setKind, 0, 0, AnswerSide::a, Edge::in, kind};
  }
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
