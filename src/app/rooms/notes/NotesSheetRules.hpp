#pragma once

// What the notes sheet shows, worked out from the film's state: its mode,
// title, status line, the entries of its More menu, and what choosing a tab
// does. Plain values in, plain values out, so the views stay thin.

#include "app/models/ClockTime.hpp"
#include "app/models/FilmValues.hpp"
#include "app/models/NotesUI.hpp"
#include "core/directing/Turnover.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

enum class SheetMode { readBack, waiting, notes, questions, outside };

// Cutting: the editor works on it (cutting, blocked, failed) or its read-back
// is approved.
bool isCutting(const Turnover& turnover);

// The first rule that matches: the Questions and Outside tabs; no notes
// turnover or the side on notes; a waiting turnover; an unapproved read-back;
// the side on the read-back; else the notes.
SheetMode sheetMode(NotesTab tab, const std::optional<Turnover>& turnover, CuttingSide side);

// The notes turnover while its read-back waits for the director's OK.
std::optional<Turnover> waitingReadBack(const std::optional<Turnover>& turnover);

// "1 note", else the count and " notes" (also "0 notes").
std::string turnoverNoteCount(const Turnover& turnover);

// "3 notes turned over just now · waiting for your OK": "just now" under 90
// seconds after it was made (or before), else "at HH:mm".
std::string readBackStatus(const Turnover& turnover, double now);

struct SheetHeadInputs {
  SheetMode mode = SheetMode::notes;
  std::optional<Turnover> turnover;       // the notes turnover
  std::size_t keptCuts = 0;               // the next cut's number is one more
  std::optional<std::string> watchedCut;  // its name
  std::string notesStatus;                // the film's sheet status
  double now = 0;                         // seconds since 1970
};

std::string sheetTitle(const SheetHeadInputs& in);
std::string sheetStatus(const SheetHeadInputs& in);

// One entry of the sheet's More menu; `action` names what it does, for the
// view to dispatch.
struct SheetMenuEntry {
  std::string title;
  std::string action;
  bool enabled = true;
  bool separatorBefore = false;
  std::optional<bool> checked;  // a toggle's value
  friend bool operator==(const SheetMenuEntry&, const SheetMenuEntry&) = default;
};

struct SheetMenuInputs {
  std::optional<Turnover> turnover;
  CuttingSide side = CuttingSide::progress;
  bool hasReadyNotes = false;
  bool hasAcceptableRemaining = false;
  bool looksBack = false;
  bool pictureLocked = false;
  bool hasAnswers = false;  // in the watched cut
  bool showAllAnswers = false;
  bool showDropped = false;
  bool startsEditor = false;
};

std::vector<SheetMenuEntry> sheetMenuEntries(const SheetMenuInputs& in);

// The side after choosing a tab: choosing Notes while the editor cuts and the
// side shows the read-back brings back the progress; otherwise unchanged.
CuttingSide sideAfterChoosingTab(NotesTab chosen, const std::optional<Turnover>& turnover, CuttingSide side);

// "Notes", "Questions", "Outside"; the help names the key: "Notes (Ctrl+Alt+1)".
std::string tabLabel(NotesTab tab);
std::string tabHelp(NotesTab tab);
// Only Questions calls for attention: when it holds something and is not selected.
bool tabCallsForAttention(NotesTab tab, long long count, NotesTab selected);

}  // namespace korvessan
