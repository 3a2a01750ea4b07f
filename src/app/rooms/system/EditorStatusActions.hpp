#pragma once

// The one row of actions under the editor status sentence: the director's
// next step in each pill state, or, for an agent of the director's own, the
// ways to hand it the work. The popover draws `row` and calls `act`.

#include "app/models/FilmValues.hpp"
#include "core/directing/Turnover.hpp"

#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace EditorStatusActions {

enum class Action { answer, showMe, watchIt, start, openReadBack, setUp, copyRequest, connect, stopActions };

struct Row {
  // In order; the first is the default (Return) only when `hasDefault`.
  std::vector<Action> actions;
  bool hasDefault = false;
  // "No editor has opened this film yet." leads the row.
  bool hint = false;
  bool operator==(const Row&) const = default;
};

// No status, no kept cut, not a preview, and the director's own agent.
bool noEditorYet(const FilmModel& film);
Row row(const FilmModel& film);
std::string title(Action action);
// Does what the button says; `connecting` is the popover's own page flag.
void act(FilmModel& film, Action action, bool& connecting);
// Closes the popover, then goes to the room when it is open to the director.
void open(FilmModel& film, Room room);

struct ChecklistRow {
  std::string noteID;
  // The note's number, "–" when it is gone or has none.
  std::string number;
  // Empty when the note is gone.
  std::string text;
  // Queued when the turnover has no word on the note yet.
  NoteProgress progress = NoteProgress::queued;
  bool operator==(const ChecklistRow&) const = default;
};

// Shown only while the pill says the editor cuts and the open turnover is
// not the assembly.
bool showsChecklist(const FilmModel& film);
// One row per note of the turnover, in its order.
std::vector<ChecklistRow> checklist(const FilmModel& film, const Turnover& turnover);

}  // namespace EditorStatusActions
}  // namespace korvessan
