// The turnover sheet: its texts, the latitude keys, and the turnover it makes
// on a real film folder, read back with the sqlite3 shell.
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/TurnoverSheetModel.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The counts go in as plain numbers, so these texts need no film. The noun is singular at exactly
// 1, and 0 takes the plural just as 7 does.
TEST(TurnoverSheetTexts, TitleSubtitleLeftBehindAndCaption) {
  EXPECT_EQ(turnoverSheetTitle(0), "Turn over 0 notes");
  EXPECT_EQ(turnoverSheetTitle(1), "Turn over 1 note");
  EXPECT_EQ(turnoverSheetTitle(7), "Turn over 7 notes");
  // The text names the cut one above the second argument: 3 gives Cut 4 and 0 gives Cut 1. The
  // first argument changes the ending, from a cut held for an OK to one made straight after the
  // read-back.
  EXPECT_EQ(turnoverSheetSubtitle(true, 3),
            "The editor reads back its plan for each note, and cuts Cut 4 when you OK it.");
  EXPECT_EQ(turnoverSheetSubtitle(false, 0), "The editor reads back its plan for each note, then cuts Cut 1.");
  struct Case {
    std::size_t drafts, answers;
    const char* text;
  };
  // Drafts and answers have a sentence each, which appears when its count isn't zero, drafts first
  // with one space between. Two zeros give an empty string.
  for (const Case& c : std::vector<Case>{
           {0, 0, ""},
           {1, 0, "1 draft stays behind."},
           {3, 0, "3 drafts stay behind."},
           {0, 1, "1 answer you didn’t reply to is kept."},
           {2, 4, "2 drafts stay behind. 4 answers you didn’t reply to are kept."},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(turnoverLeftBehind(c.drafts, c.answers), c.text);
  }
  EXPECT_EQ(turnoverSheetCaption(0), "Notes can’t be edited after turnover, only replied to.");
  EXPECT_EQ(turnoverSheetCaption(1),
            "Notes can’t be edited after turnover, only replied to. 1 note touches a locked scene. The editor will ask "
            "before unlocking.");
  EXPECT_EQ(turnoverSheetCaption(2),
            "Notes can’t be edited after turnover, only replied to. 2 notes touch a locked scene. The editor will ask "
            "before unlocking.");
}

TEST(TurnoverSheetTexts, TheLatitudeStepsWithoutWrappingAndOpensFromThePreference) {
  struct Case {
    Latitude from;
    int offset;
    Latitude to;
  };
  // Steps stop at both ends of the order exact, faithful, free: one up from free stays on free,
  // and five down from free stops at exact.
  for (const Case& c : std::vector<Case>{{Latitude::exact, -1, Latitude::exact},
                                         {Latitude::exact, 1, Latitude::faithful},
                                         {Latitude::faithful, 1, Latitude::free},
                                         {Latitude::free, 1, Latitude::free},
                                         {Latitude::free, -5, Latitude::exact}}) {
    SCOPED_TRACE(int(c.from) * 10 + c.offset);
    EXPECT_EQ(steppedLatitude(c.from, c.offset), c.to);
  }
  // A saved preference must match a latitude's name letter for letter. The capital in "Free" and
  // the empty text both fall back to the second argument.
  EXPECT_EQ(openingLatitude("free", Latitude::exact), Latitude::free);
  EXPECT_EQ(openingLatitude("Free", Latitude::exact), Latitude::exact);
  EXPECT_EQ(openingLatitude("", Latitude::faithful), Latitude::faithful);
}

class TurnoverSheetTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  void SetUp() override {
    DirectingFixture::SetUp();
    // The base SetUp has to run first, because the model opens the folder it prepares.
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  }
  void TearDown() override {
    // The model lets go of the folder before the base tears it down. Preferences live outside the
    // film, so both are removed here or the next test would open with this one's choices.
    film.reset();
    AppPreferences::remove("defaultLatitude");
    AppPreferences::remove("waitForReadBack");
    DirectingFixture::TearDown();
  }
};

TEST_F(TurnoverSheetTest, TurningOverStoresTheChosenLatitudeAndWaitAndPointsTheSheetAtProgress) {
  const std::string first = note("Tighter").id;
  const std::string second = note("Hold the wide").id;
  NoteFields draft;
  draft.noteState = NoteState::draft;
  const std::string kept = note("", draft).id;
  // The notes were made by the fixture, not through this model, so it must refresh before the
  // sheet can count them.
  film->refresh(true);
  AppPreferences::set("defaultLatitude", std::string("exact"));
  AppPreferences::set("waitForReadBack", true);

  TurnoverSheetModel sheet;
  sheet.setFilm(film.get());
  // The tab, the selected note and the cutting side all start at values other than those expected
  // after the turnover, so the later checks prove that turnOver() moved them.
  film->state().setSheet(ActiveSheet::turnover);
  film->writing().setNotesTab(NotesTab::questions);
  film->writing().setSelectedNoteID(first);
  film->writing().notesUI().setCuttingSide(CuttingSide::notes);
  sheet.show();
  EXPECT_EQ(sheet.latitude(), "exact");
  EXPECT_TRUE(sheet.waitForOK());
  EXPECT_EQ(sheet.title(), "Turn over 2 notes");
  EXPECT_EQ(sheet.leftBehind(), "1 draft stays behind.");
  // The rows are the two ready notes; the draft is counted in the left-behind text instead.
  EXPECT_EQ(sheet.rows().size(), 2);
  // Down twice lands on free and stays there; the wait follows the subtitle live.
  sheet.step(1);
  sheet.step(1);
  sheet.step(1);
  sheet.setWaitForOK(false);
  EXPECT_EQ(sheet.subtitle(), "The editor reads back its plan for each note, then cuts Cut 1.");

  sheet.turnOver();
  ASSERT_FALSE(film->error()) << *film->error();
  const auto stored =
      cli("SELECT json_extract(payload, '$.latitude'), json_extract(payload, '$.waitForOK'), "
          "json_extract(payload, '$.noteIDs'), json_extract(payload, '$.kind') FROM turnovers;");
  // SQLite gives a JSON false as 0 and an array as JSON text, and the shell puts a bar between
  // columns. The note ids stand in the order the notes were made.
  EXPECT_EQ(stored, "free|0|[\"" + first + "\",\"" + second + "\"]|notes\n");
  EXPECT_FALSE(film->sheet());
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->writing().notesUI().cuttingSide(), CuttingSide::progress);
  EXPECT_FALSE(film->writing().selectedNoteID());
  // The draft stayed behind; the choices never went back to the preferences.
  EXPECT_EQ(film->queries().draftNotes().size(), 1u);
  EXPECT_EQ(film->queries().draftNotes()[0].id, kept);
  EXPECT_EQ(FilmModel::defaultLatitude(), "exact");
}

TEST_F(TurnoverSheetTest, NoReadyNotesTurnsNothingOverAndAPickSelectsTheNote) {
  NoteFields draft;
  draft.noteState = NoteState::draft;
  note("", draft);
  film->refresh(true);
  TurnoverSheetModel sheet;
  sheet.setFilm(film.get());
  film->state().setSheet(ActiveSheet::turnover);
  // The film's one note is a draft, so there is nothing to turn over: no row is stored and the
  // sheet stays open.
  sheet.turnOver();
  EXPECT_EQ(cli("SELECT COUNT(*) FROM turnovers;"), "0\n");
  EXPECT_TRUE(film->sheet());

  const std::string id = note("Tighter").id;
  film->refresh(true);
  // Starting on another tab makes the check below show that pick() changes the tab as well as
  // closing the sheet and selecting the note.
  film->writing().setNotesTab(NotesTab::outside);
  sheet.pick(QString::fromStdString(id));
  EXPECT_FALSE(film->sheet());
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->writing().selectedNoteID(), id);
}

}  // namespace
