/*
 * Checks the pure rules behind the notes sheet: which mode it shows, what its title and status
 * say, which menu entries it offers, and how tab choices move the cutting side. The rules take
 * plain values and return plain values, so no film or store is opened here. Small builders make a
 * turnover and a local time, and two formatters turn modes and menu entries into text, so each
 * case compares readable strings. Most tests walk a table of inputs with the expected answer
 * beside them.
 */
#include "app/rooms/notes/NotesSheetRules.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace korvessan {
namespace {

// Note IDs run from n0 upward, so the default three give n0, n1 and n2, and status lines can count
// them. The read-back lines stay empty, which matters to the menu tests: a case that needs lines
// must add its own.
Turnover turnover(TurnoverState state, bool approved = false, std::size_t notes = 3, double createdAt = 0) {
  Turnover t;
  t.id = "t1";
  t.kind = "notes";
  t.state = state;
  t.readBackApproved = approved;
  for (std::size_t i = 0; i < notes; ++i) t.noteIDs.push_back("n" + std::to_string(i));
  t.createdAt = createdAt;
  return t;
}

// Seconds since 1970 of a local wall-clock time.
double local(int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  // Months count from 0 here, so 2 is March.
  tm.tm_mon = 2;
  tm.tm_mday = 4;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out daylight saving itself, so the clock time read back
  // matches the hour passed in, whatever time zone the tests run in.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

// Turns a mode into a word so that a failed comparison prints names rather than numbers. The
// switch has no default; a value outside the listed ones falls through to "?".
const char* name(SheetMode m) {
  switch (m) {
    case SheetMode::readBack:
      return "readBack";
    case SheetMode::waiting:
      return "waiting";
    case SheetMode::notes:
      return "notes";
    case SheetMode::questions:
      return "questions";
    case SheetMode::outside:
      return "outside";
  }
  return "?";
}

// The rows pin the order of the rules. The questions and outside tabs win over any turnover, and
// without a turnover the sheet shows notes even when the side is readBack. An approved read-back
// follows the side: progress gives notes, readBack gives the read-back again. A failed turnover
// goes back to notes.
TEST(NotesSheetRulesTest, ModeFollowsTheFirstRuleThatMatches) {
  using S = TurnoverState;
  using C = CuttingSide;
  struct Case {
    NotesTab tab;
    std::optional<Turnover> t;
    CuttingSide side;
    SheetMode mode;
  };
  const std::vector<Case> cases = {
      {NotesTab::questions, turnover(S::waiting), C::progress, SheetMode::questions},
      {NotesTab::outside, turnover(S::readBack), C::readBack, SheetMode::outside},
      {NotesTab::sheet, std::nullopt, C::readBack, SheetMode::notes},
      {NotesTab::sheet, turnover(S::waiting), C::notes, SheetMode::notes},
      {NotesTab::sheet, turnover(S::waiting), C::progress, SheetMode::waiting},
      {NotesTab::sheet, turnover(S::readBack), C::progress, SheetMode::readBack},
      {NotesTab::sheet, turnover(S::readBack, true), C::progress, SheetMode::notes},
      {NotesTab::sheet, turnover(S::readBack, true), C::readBack, SheetMode::readBack},
      {NotesTab::sheet, turnover(S::cutting), C::readBack, SheetMode::readBack},
      {NotesTab::sheet, turnover(S::failed), C::progress, SheetMode::notes},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // The streamed index tells which row failed, counting from 0.
    EXPECT_STREQ(name(sheetMode(c.tab, c.t, c.side)), name(c.mode)) << "case " << i;
  }
}

TEST(NotesSheetRulesTest, ReadBackStatusCountsNotesAndTellsJustNowUnderNinetySeconds) {
  const double made = local(14, 5, 0);
  struct Case {
    Turnover t;
    double now;
    std::string status;
  };
  // The first two rows sit on either side of the limit: 89 seconds is still "just now", 90 gives
  // the clock time. A turnover made 30 seconds ahead of now also counts as "just now". The ending
  // depends on approval and state: an approved read-back and a blocked turnover both read "cutting
  // now".
  const std::vector<Case> cases = {
      {turnover(TurnoverState::readBack, false, 3, made), made + 89,
       "3 notes turned over just now · waiting for your OK"},
      {turnover(TurnoverState::readBack, false, 3, made), made + 90,
       "3 notes turned over at 14:05 · waiting for your OK"},
      {turnover(TurnoverState::readBack, false, 1, made), made - 30,
       "1 note turned over just now · waiting for your OK"},
      {turnover(TurnoverState::readBack, true, 0, made), made + 3600, "0 notes turned over at 14:05 · cutting now"},
      {turnover(TurnoverState::blocked, false, 2, made), made, "2 notes turned over just now · cutting now"},
  };
  for (const auto& c : cases) EXPECT_EQ(readBackStatus(c.t, c.now), c.status);
  // Hours are padded to two digits and seconds are dropped, not rounded: 09:07:59 stays 09:07.
  EXPECT_EQ(clockTime(local(9, 7, 59)), "09:07");
}

TEST(NotesSheetRulesTest, TitleAndStatusByMode) {
  const double made = local(8, 30);
  SheetHeadInputs in;
  // Two kept cuts make the next one Cut 3, which is the number the read-back titles below carry,
  // while the notes stay on the watched Cut 2.
  in.keptCuts = 2;
  in.watchedCut = "Cut 2";
  in.notesStatus = "2 written · 2 waiting for words";
  // Ten minutes is past the "just now" limit, so the statuses below give the time, 08:30.
  in.now = made + 600;

  in.mode = SheetMode::notes;
  EXPECT_EQ(sheetTitle(in), "Notes on Cut 2");
  EXPECT_EQ(sheetStatus(in), "2 written · 2 waiting for words");

  in.turnover = turnover(TurnoverState::waiting, false, 1, made);
  in.mode = SheetMode::waiting;
  EXPECT_EQ(sheetTitle(in), "Read-back for Cut 3");
  EXPECT_EQ(sheetStatus(in), "1 note turned over at 08:30 · waiting for the editor");

  // Questions take the read-back's head while a read-back waits for the OK.
  in.turnover = turnover(TurnoverState::readBack, false, 4, made);
  in.mode = SheetMode::questions;
  EXPECT_EQ(sheetTitle(in), "Read-back for Cut 3");
  EXPECT_EQ(sheetStatus(in), "4 notes turned over at 08:30 · waiting for your OK");
  // Once the read-back is approved, the questions mode, still set from above, goes back to the
  // notes' title and status.
  in.turnover = turnover(TurnoverState::readBack, true, 4, made);
  EXPECT_EQ(sheetTitle(in), "Notes on Cut 2");
  EXPECT_EQ(sheetStatus(in), "2 written · 2 waiting for words");

  // No kept cut: the read-back is for Cut 1, the notes are on "this cut".
  in.keptCuts = 0;
  in.watchedCut.reset();
  in.mode = SheetMode::readBack;
  EXPECT_EQ(sheetTitle(in), "Read-back for Cut 1");
  in.mode = SheetMode::outside;
  EXPECT_EQ(sheetTitle(in), "Notes on this cut");
}

// Flattens each entry to one string: a leading "| " for a separator, "(off)" when disabled, and
// "[x]" or "[ ]" only for entries that carry a check state at all. An entry without one gets no
// brackets, so the tests tell unchecked from not checkable.
std::vector<std::string> listed(const std::vector<SheetMenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(std::string(e.separatorBefore ? "| " : "") + e.title + (e.enabled ? "" : " (off)") +
                  (e.checked ? (*e.checked ? " [x]" : " [ ]") : ""));
  return out;
}

TEST(NotesSheetRulesTest, MoreMenuEntriesWithoutATurnover) {
  SheetMenuInputs in;
  EXPECT_EQ(listed(sheetMenuEntries(in)),
            (std::vector<std::string>{"Turn Over… (off)", "Show Dropped Notes [ ]", "| Copy Request for Your Editor"}));
  in.hasReadyNotes = true;
  in.hasAcceptableRemaining = true;
  in.pictureLocked = true;
  in.hasAnswers = true;
  in.showAllAnswers = true;
  in.showDropped = true;
  in.startsEditor = true;
  EXPECT_EQ(listed(sheetMenuEntries(in)),
            (std::vector<std::string>{"Turn Over…", "Accept All Remaining… (off)", "Show Every Answer [x]",
                                      "Show Dropped Notes [x]"}));
  // Looking back at an older cut hides the entries about the watched cut's changes.
  in.looksBack = true;
  EXPECT_EQ(listed(sheetMenuEntries(in)), (std::vector<std::string>{"Turn Over…", "Show Dropped Notes [x]"}));
}

TEST(NotesSheetRulesTest, MoreMenuEntriesWithATurnover) {
  using C = CuttingSide;
  struct Case {
    Turnover t;
    CuttingSide side;
    std::vector<std::string> entries;
  };
  // A single default line is enough to make Show Read-back available. The cutting row at the end
  // has none and lists it as off.
  auto approvedWithLines = turnover(TurnoverState::readBack, true);
  approvedWithLines.readBack.push_back(ReadBackLine{});
  const std::vector<Case> cases = {
      {turnover(TurnoverState::waiting),
       C::progress,
       {"Show Read-back (off)", "Write Notes for the Next Turnover", "| Take Notes Back"}},
      {turnover(TurnoverState::waiting),
       C::notes,
       {"Show Read-back", "Write Notes for the Next Turnover (off)", "| Take Notes Back"}},
      {approvedWithLines, C::readBack, {"Show Progress", "Show Read-back (off)", "Write Notes for the Next Turnover"}},
      {approvedWithLines, C::progress, {"Show Progress (off)", "Show Read-back", "Write Notes for the Next Turnover"}},
      // Cutting without read-back lines: nothing to show there.
      {turnover(TurnoverState::cutting),
       C::notes,
       {"Show Progress", "Show Read-back (off)", "Write Notes for the Next Turnover (off)"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SheetMenuInputs in;
    in.turnover = cases[i].t;
    in.side = cases[i].side;
    // Set for each row, so these lists show the menu without the entry for copying a request.
    in.startsEditor = true;
    EXPECT_EQ(listed(sheetMenuEntries(in)), cases[i].entries) << "case " << i;
  }
}

TEST(NotesSheetRulesTest, ChoosingNotesWhileCuttingLeavesTheReadBackForTheProgress) {
  using C = CuttingSide;
  const auto cutting = std::optional<Turnover>(turnover(TurnoverState::cutting));
  const auto waiting = std::optional<Turnover>(turnover(TurnoverState::waiting));
  // Of these five calls only this one moves the side: it needs the sheet tab, a cutting turnover
  // and the readBack side together. The calls below change one of these at a time and get their
  // side back unchanged.
  EXPECT_EQ(sideAfterChoosingTab(NotesTab::sheet, cutting, C::readBack), C::progress);
  EXPECT_EQ(sideAfterChoosingTab(NotesTab::sheet, cutting, C::notes), C::notes);
  EXPECT_EQ(sideAfterChoosingTab(NotesTab::questions, cutting, C::readBack), C::readBack);
  EXPECT_EQ(sideAfterChoosingTab(NotesTab::sheet, waiting, C::readBack), C::readBack);
  EXPECT_EQ(sideAfterChoosingTab(NotesTab::sheet, std::nullopt, C::readBack), C::readBack);

  EXPECT_EQ(tabHelp(NotesTab::sheet), "Notes (Ctrl+Alt+1)");
  EXPECT_EQ(tabHelp(NotesTab::outside), "Outside (Ctrl+Alt+3)");
  // Attention needs a count above zero on the questions tab while another tab is open. The outside
  // tab stays quiet even with five.
  EXPECT_TRUE(tabCallsForAttention(NotesTab::questions, 2, NotesTab::sheet));
  EXPECT_FALSE(tabCallsForAttention(NotesTab::questions, 2, NotesTab::questions));
  EXPECT_FALSE(tabCallsForAttention(NotesTab::questions, 0, NotesTab::sheet));
  EXPECT_FALSE(tabCallsForAttention(NotesTab::outside, 5, NotesTab::sheet));
}

}  // namespace
}  // namespace korvessan
