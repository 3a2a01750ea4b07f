/*
 * Turns a film's turnover, chosen tab and chosen side into what the notes sheet displays. The mode
 * is decided first, and the title and status are then picked by that mode, so a caller passes the
 * result of sheetMode on in SheetHeadInputs. The menu and the tab rule work from the turnover and
 * side directly. isCutting is the shared test behind the status ending, the menu entries and the
 * side change. Nothing is kept between calls, and the current time comes in as an argument.
 */
#include "app/rooms/notes/NotesSheetRules.hpp"

#include <cmath>
#include <ctime>

namespace korvessan {

bool isCutting(const Turnover& t) {
  // A read-back counts only once approved; until then it is still waiting for an OK, and the menu
  // offers to take the notes back.
  return t.state == TurnoverState::cutting || t.state == TurnoverState::blocked || t.state == TurnoverState::failed ||
         (t.state == TurnoverState::readBack && t.readBackApproved);
}

SheetMode sheetMode(NotesTab tab, const std::optional<Turnover>& turnover, CuttingSide side) {
  if (tab == NotesTab::questions) return SheetMode::questions;
  if (tab == NotesTab::outside) return SheetMode::outside;
  // Must come before the state tests, which dereference the turnover. It also lets the notes side
  // win over a waiting turnover or an unapproved read-back.
  if (!turnover || side == CuttingSide::notes) return SheetMode::notes;
  if (turnover->state == TurnoverState::waiting) return SheetMode::waiting;
  if (turnover->state == TurnoverState::readBack && !turnover->readBackApproved) return SheetMode::readBack;
  if (side == CuttingSide::readBack) return SheetMode::readBack;
  // A turnover being cut with the side on progress also ends here, as no mode stands for progress.
  return SheetMode::notes;
}

std::optional<Turnover> waitingReadBack(const std::optional<Turnover>& turnover) {
  if (turnover && turnover->state == TurnoverState::readBack && !turnover->readBackApproved) return turnover;
  return std::nullopt;
}

std::string turnoverNoteCount(const Turnover& t) {
  if (t.noteIDs.size() == 1) return "1 note";
  return std::to_string(t.noteIDs.size()) + " notes";
}

std::string readBackStatus(const Turnover& t, double now) {
  // At 89 seconds this still reads "just now"; at exactly 90 it turns to the clock time.
  const std::string when = now - t.createdAt < 90 ? "just now" : "at " + clockTime(t.createdAt);
  const std::string end = isCutting(t) ? " · cutting now" : " · waiting for your OK";
  return turnoverNoteCount(t) + " turned over " + when + end;
}

namespace {

std::string readBackTitle(std::size_t keptCuts) {
  // With 2 cuts kept, the read-back is for Cut 3.
  return "Read-back for Cut " + std::to_string(keptCuts + 1);
}

std::string notesTitle(const SheetHeadInputs& in) {
  return "Notes on " + in.watchedCut.value_or("this cut");
}

}  // namespace

std::string sheetTitle(const SheetHeadInputs& in) {
  switch (in.mode) {
    case SheetMode::readBack:
    case SheetMode::waiting:
      return readBackTitle(in.keptCuts);
    case SheetMode::questions:
      // Uses the same test as sheetStatus, so on the Questions tab title and status switch to the
      // read-back together.
      return waitingReadBack(in.turnover) ? readBackTitle(in.keptCuts) : notesTitle(in);
    case SheetMode::notes:
    case SheetMode::outside:
      break;
  }
  return notesTitle(in);
}

std::string sheetStatus(const SheetHeadInputs& in) {
  switch (in.mode) {
    case SheetMode::readBack:
      if (in.turnover) return readBackStatus(*in.turnover, in.now);
      break;
    case SheetMode::waiting:
      if (in.turnover)
        return turnoverNoteCount(*in.turnover) + " turned over at " + clockTime(in.turnover->createdAt) +
               " · waiting for the editor";
      break;
    case SheetMode::questions:
      if (const auto waiting = waitingReadBack(in.turnover)) return readBackStatus(*waiting, in.now);
      break;
    case SheetMode::notes:
    case SheetMode::outside:
      break;
  }
  // Also reached when a read-back or waiting mode comes without a turnover.
  return in.notesStatus;
}

std::vector<SheetMenuEntry> sheetMenuEntries(const SheetMenuInputs& in) {
  std::vector<SheetMenuEntry> entries;
  if (!in.turnover) {
    entries.push_back({"Turn Over…", "turnOver", in.hasReadyNotes});
    // Looking back leaves this entry out, while a locked picture only greys it.
    if (in.hasAcceptableRemaining && !in.looksBack)
      entries.push_back({"Accept All Remaining…", "acceptAll", !in.pictureLocked});
    if (in.hasAnswers && !in.looksBack)
      entries.push_back({"Show Every Answer", "showEveryAnswer", true, false, in.showAllAnswers});
    entries.push_back({"Show Dropped Notes", "showDropped", true, false, in.showDropped});
  } else {
    const Turnover& t = *in.turnover;
    const bool cutting = isCutting(t);
    if (cutting) entries.push_back({"Show Progress", "showProgress", in.side != CuttingSide::progress});
    // While cutting, disabled if already on the read-back or if it is empty. Otherwise it is
    // enabled only from the notes side, since the other sides already show the waiting or
    // read-back sheet.
    const bool readBackDisabled =
        cutting ? in.side == CuttingSide::readBack || t.readBack.empty() : in.side != CuttingSide::notes;
    entries.push_back({"Show Read-back", "showReadBack", !readBackDisabled});
    entries.push_back({"Write Notes for the Next Turnover", "showNotes", in.side != CuttingSide::notes});
    if (t.state == TurnoverState::waiting || (t.state == TurnoverState::readBack && !t.readBackApproved))
      entries.push_back({"Take Notes Back", "takeNotesBack", true, true});
  }
  if (!in.startsEditor) entries.push_back({"Copy Request for Your Editor", "copyEditorRequest", true, true});
  return entries;
}

CuttingSide sideAfterChoosingTab(NotesTab chosen, const std::optional<Turnover>& turnover, CuttingSide side) {
  // An unapproved read-back is not cutting, so its side stays as it was.
  if (chosen == NotesTab::sheet && turnover && isCutting(*turnover) && side == CuttingSide::readBack)
    return CuttingSide::progress;
  return side;
}

std::string tabLabel(NotesTab tab) {
  switch (tab) {
    case NotesTab::sheet:
      return "Notes";
    case NotesTab::questions:
      return "Questions";
    case NotesTab::outside:
      return "Outside";
  }
  return "Notes";
}

std::string tabHelp(NotesTab tab) {
  const char key = tab == NotesTab::sheet ? '1' : tab == NotesTab::questions ? '2' : '3';
  return tabLabel(tab) + " (Ctrl+Alt+" + key + ")";
}

bool tabCallsForAttention(NotesTab tab, long long count, NotesTab selected) {
  return tab == NotesTab::questions && count > 0 && selected != tab;
}

}  // namespace korvessan
