// The read-back: the length estimate, the foot's length line, the conflict
// words and a flip stored on a real film folder.
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/notes/ReadBack.hpp"
#include "app/rooms/notes/ReadBackModel.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

ReadBackLine lineWith(std::optional<std::string> delta) {
  ReadBackLine line;
  line.noteID = "note-x";
  line.delta = std::move(delta);
  return line;
}

TEST(ReadBackLength, TheEstimateCountsOnlyDeltasInSeconds) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> deltas;
    double estimate;
  };
  // A delta counts only if it is one decimal number followed by a single s. Spaces, tabs and thin
  // spaces may stand around the number, but not a line break. The sign may be a plus, a hyphen or
  // a true minus, so "+2 s" and "−3s" give 60 + 2 − 3 = 59. The rest adds nothing: other units,
  // extra words, a number too large for a double, and forms such as inf, nan and hex that a C
  // number parser would accept. An exponent is fine: "+1e1 s" adds 10.
  const std::vector<Case> cases = {
      {"none", {}, 60},
      {"no delta on any line", {std::nullopt, std::nullopt}, 60},
      {"+2 s and −3s", {"+2 s", "\u22123s"}, 59},
      {"spaces around", {" \t-1.5 s  "}, 58.5},
      {"minutes and seconds", {"+0:05"}, 60},
      {"decibels", {"+3 dB"}, 60},
      {"decibels with an s", {"+3 dBs"}, 60},
      {"frames", {"2 frames"}, 60},
      {"secs", {"+2 secs"}, 60},
      {"about", {"about 4s"}, 60},
      {"inf", {"inf s"}, 60},
      {"nan", {"nan s"}, 60},
      {"hex", {"0x1p3 s"}, 60},
      {"a line break stays", {"+2 s\n"}, 60},
      {"exponent", {"+1e1 s"}, 70},
      {"fraction only", {".5 s"}, 60.5},
      {"a sign alone", {"- s"}, 60},
      {"a huge exponent", {"1e999 s"}, 60},
      {"no space before the s", {"-0.25s"}, 59.75},
      {"a point and no fraction", {"3. s"}, 63},
      {"two points", {"+3.4.5 s"}, 60},
      {"two signs", {"\u2212-3 s"}, 60},
      {"thin spaces", {"\u2009+2\u2009s"}, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReadBackLine> lines;
    for (const auto& d : c.deltas) lines.push_back(lineWith(d));
    EXPECT_DOUBLE_EQ(estimatedLength(60, lines), c.estimate);
  }
  // With no shown sequence the deltas alone: below zero is kept.
  EXPECT_DOUBLE_EQ(estimatedLength(0, {lineWith("−4 s"), lineWith("+1 s")}), -3);
  // The whole string must be a number: an exponent without digits and an empty string give
  // nothing, while a point with no fraction is accepted, so "+4." is 4.
  EXPECT_FALSE(decimalNumber("infinity"));
  EXPECT_FALSE(decimalNumber("1e"));
  EXPECT_FALSE(decimalNumber(""));
  EXPECT_EQ(decimalNumber("+4."), 4);
}

TEST(ReadBackLength, TheLengthLineAndTheOverRule) {
  // 95 s is 1:35 and past the top of 90 s, so a third sentence is added. 90.4 s in the next check
  // shows as 1:30 and adds none.
  EXPECT_EQ(readBackLengthText(95, 60, 90),
            "About 1:35 after these changes. Target 1:00–1:30. 1:35 is over your 1:30 target.");
  EXPECT_EQ(readBackLengthText(90.4, 60, 90), "About 1:30 after these changes. Target 1:00–1:30.");
  // Only a top: no target sentence, but still over.
  EXPECT_EQ(readBackLengthText(95, std::nullopt, 90), "About 1:35 after these changes. 1:35 is over your 1:30 target.");
  EXPECT_EQ(readBackLengthText(95, std::nullopt, std::nullopt), "About 1:35 after these changes.");
  // Over means more than half a second past the top: 90.5 is not yet over 90, but the very next
  // double above it is.
  EXPECT_FALSE(overTarget(90.5, 90));
  EXPECT_TRUE(overTarget(std::nextafter(90.5, 100.0), 90));
  EXPECT_FALSE(overTarget(1000, std::nullopt));
  EXPECT_EQ(readBackLengthText(NAN, std::nullopt, std::nullopt), "About –:–– after these changes.");
}

// Notes 3 (pace) and 5 (feeling) in a preview film.
class ConflictWordsTest : public ::testing::Test {
protected:
  FilmModel film;
  Turnover turnover;
  ReadBackLine line;
  void SetUp() override {
    ReviewComment three, five;
    three.id = "n3";
    three.number = 3;
    three.kind = NoteKind::pace;
    five.id = "n5";
    five.number = 5;
    five.kind = NoteKind::feeling;
    film.state().setNotes({three, five});
    line.noteID = "n3";
    // The line belongs to note 3 and the editor follows note 5. The last field is the editor's own
    // detail, which each case sets for itself.
    line.conflict = Conflict{"n5", "n5", "0:12–0:18", std::nullopt};
  }
};

TEST_F(ConflictWordsTest, TheFollowedNoteAndTheFlip) {
  struct Case {
    const char* name;
    std::optional<std::string> detail;
    bool flipped;
    std::string expected;
  };
  const std::string editors = "Following 5 for the feeling, mostly.";
  // The editor's own sentence is used only while the conflict is not flipped and the sentence
  // begins as expected; "following 5" in lower case does not, so the words are built from the
  // notes. After a flip they are built as well, since the editor's sentence would name the note no
  // longer followed.
  for (const Case& c : std::vector<Case>{
           {"editor follows 5", std::nullopt, false, "Following 5 (Feeling) over 3 (Pace) there."},
           {"flipped", std::nullopt, true, "Following 3 (Pace) over 5 (Feeling) there."},
           {"editor's detail", editors, false, editors},
           {"editor's detail, flipped", editors, true, "Following 3 (Pace) over 5 (Feeling) there."},
           {"a detail not so begun", std::string("following 5"), false, "Following 5 (Feeling) over 3 (Pace) there."},
       }) {
    SCOPED_TRACE(c.name);
    line.conflict->detail = c.detail;
    // A flip is recorded under the id of the line's own note, n3, and not under that of the note
    // it conflicts with.
    turnover.flipped = c.flipped ? std::vector<std::string>{"n3"} : std::vector<std::string>{};
    const auto words = conflictWords(film, line, *line.conflict, turnover);
    EXPECT_EQ(words.title, "Notes 3 and 5 overlap at 0:12–0:18.");
    EXPECT_EQ(words.detail, c.expected);
  }
  // No range, note 5 gone: the stand-ins.
  film.state().setNotes({film.notes().front()});
  // Without a range the title loses its "at" part. The missing note gets a dash for its number and
  // "your call" for its kind.
  line.conflict->range.reset();
  line.conflict->detail.reset();
  turnover.flipped.clear();
  EXPECT_EQ(conflictWords(film, line, *line.conflict, turnover),
            (ConflictWords{"Notes 3 and – overlap.", "Following – (your call) over 3 (Pace) there."}));
}

TEST(ReadBackQuote, InnerQuotesTurnSingleAndThePersonFollows) {
  ReviewComment note;
  note.text = "Lose “and that’s when”";
  // The quote puts double marks round the text, so the ones inside turn single to stay distinct
  // from them.
  EXPECT_EQ(readBackQuote(note), "“Lose ‘and that’s when’”");
  note.person = Person{"Dana Whitfield", "Producer"};
  // Only the person's name follows the quote; Producer is left out.
  EXPECT_EQ(readBackQuote(note), "“Lose ‘and that’s when’” · Dana Whitfield");
}

TEST(ReadBackRows, TheSampleReadBackShowsTwoWaysDeltasAndTheConflict) {
  auto film = NotesFixtures::readBack();
  ReadBackModel model;
  model.setFilm(film.get());
  const auto rows = model.rows();
  ASSERT_EQ(rows.size(), 7);
  const auto row = [&](int i) { return rows[i].toMap(); };
  EXPECT_EQ(row(0).value("deltaRight").toString(), QStringLiteral("\u22124.2 s"));
  EXPECT_TRUE(row(1).value("twoWays").toBool());
  // A line that can go two ways leaves deltaRight empty, unlike the plain line above it.
  EXPECT_EQ(row(1).value("deltaRight").toString(), QString());
  EXPECT_EQ(row(1).value("conflict").toMap().value("title").toString(),
            QStringLiteral("Notes 2 and 1 overlap at 00:25–00:46."));
  EXPECT_EQ(model.label(), QStringLiteral("Read-back for Cut 4"));
  EXPECT_TRUE(model.showsStart());
  EXPECT_FALSE(model.settled());
  // Change a line opens the first line; every line corrected opens the first again.
  model.adjust();
  EXPECT_EQ(film->writing().notesUI().correctingNoteID(), "note-1");
  // This is a copy, so changes reach the model only through setTurnovers. Each line but note-4
  // gets a correction, so adjust passes over note-1 and opens note-4, dropping the words typed for
  // the line before.
  auto turnovers = film->turnovers();
  for (const auto& id : turnovers[0].noteIDs) turnovers[0].adjustments[id] = "x";
  turnovers[0].adjustments.erase("note-4");
  film->state().setTurnovers(turnovers);
  film->writing().notesUI().setCorrection("typed");
  model.adjust();
  EXPECT_EQ(film->writing().notesUI().correctingNoteID(), "note-4");
  EXPECT_EQ(film->writing().notesUI().correction(), "");
  // Settled: no line opens, no start.
  turnovers[0].readBackApproved = true;
  film->state().setTurnovers(turnovers);
  // Closed first, so that an open line in the check below could come only from begin.
  film->writing().notesUI().setCorrectingNoteID(std::nullopt);
  model.begin("note-2");
  EXPECT_FALSE(film->writing().notesUI().correctingNoteID());
  EXPECT_FALSE(model.showsStart());
  EXPECT_FALSE(model.rows()[1].toMap().value("conflict").toMap().value("flips").toBool());
}

TEST(ReadBackRows, TheReadBackWaitingForTheDirectorOffersItsActionsWithOrWithoutLines) {
  // The store has the turnover at its read-back, the lines not yet read in.
  auto film = NotesFixtures::readBack();
  ReadBackModel model;
  model.setFilm(film.get());
  ASSERT_TRUE(model.showsStart());
  EXPECT_TRUE(model.showsActions());
  auto turnovers = film->turnovers();
  const auto lines = turnovers[0].readBack;
  // The lines go but the state stays at the read-back: start and the other actions hang on the
  // turnover's state and approval, not on whether lines have come in.
  turnovers[0].readBack.clear();
  film->state().setTurnovers(turnovers);
  EXPECT_TRUE(model.showsStart());
  EXPECT_TRUE(model.showsActions());
  // One line in: the card shows it, and it can be answered.
  turnovers[0].readBack = {lines.front()};
  film->state().setTurnovers(turnovers);
  EXPECT_TRUE(model.showsStart());
  EXPECT_TRUE(model.showsActions());
  // Before the read-back, a line can be changed as it comes.
  turnovers[0].state = TurnoverState::waiting;
  turnovers[0].readBack.clear();
  film->state().setTurnovers(turnovers);
  // Starting needs the read-back itself, while changing a line is already offered in the waiting
  // state.
  EXPECT_FALSE(model.showsStart());
  EXPECT_TRUE(model.showsActions());
  // Approved, the read-back is settled: nothing to answer.
  turnovers[0].state = TurnoverState::readBack;
  turnovers[0].readBackApproved = true;
  film->state().setTurnovers(turnovers);
  EXPECT_FALSE(model.showsStart());
  EXPECT_FALSE(model.showsActions());
}

TEST(ReadBackRows, OpeningAnotherLineDropsTheTextAndTheSameLineKeepsIt) {
  auto film = NotesFixtures::readBackAdjust();
  ReadBackModel model;
  model.setFilm(film.get());
  EXPECT_TRUE(model.canUpdate());
  // note-3 is the line already open here, so opening it again keeps its text. note-5 is another
  // line, and words meant for note-3 must not end up on it.
  model.begin("note-3");
  EXPECT_EQ(film->writing().notesUI().correction(), "Not that tight. Keep the horizon, just lose some of the sky");
  model.begin("note-5");
  EXPECT_EQ(film->writing().notesUI().correctingNoteID(), "note-5");
  EXPECT_EQ(film->writing().notesUI().correction(), "");
  model.setCorrection(" \n\t");
  // White space alone counts as empty, in line with a correction of that kind storing nothing.
  EXPECT_FALSE(model.canUpdate());
  model.cancel();
  EXPECT_FALSE(film->writing().notesUI().correctingNoteID());
}

class ReadBackStoreTest : public DirectingFixture {};

TEST_F(ReadBackStoreTest, TwoFlipsLeaveFlippedEmptyAndTwoEvents) {
  const std::string a = note("Tighter").id;
  const std::string b = note("Hold the wide").id;
  const auto turnover =
      store->turnovers().turnOver({a, b}, "notes", Latitude::faithful, true, std::nullopt, std::nullopt);
  ReadBackLine first;
  first.noteID = a;
  first.plan = "Cut the wide";
  // The line for a conflicts with b and the editor follows b, so a flip puts a first. The line for
  // b carries no conflict of its own.
  first.conflict = Conflict{b, b, std::nullopt, std::nullopt};
  ReadBackLine second;
  second.noteID = b;
  second.plan = "Hold it";
  store->turnovers().reportTurnover(turnover.id, TurnoverState::readBack, std::vector<ReadBackLine>{first, second},
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  FilmModel film{std::filesystem::path(folder())};
  ReadBackModel model;
  model.setFilm(&film);
  const auto since = lastEvent();
  model.flip(QString::fromStdString(a));
  EXPECT_EQ(cli("SELECT json_extract(payload, '$.flipped') FROM turnovers;"), "[\"" + a + "\"]\n");
  // Now the line's own note, number 1, is the one followed. With no kind to show, "your call"
  // stands by the followed note and "the other" by the one that gave way.
  EXPECT_EQ(model.rows()[0].toMap().value("conflict").toMap().value("detail").toString().toStdString(),
            "Following 1 (your call) over 2 (the other) there.");
  model.flip(QString::fromStdString(a));
  EXPECT_EQ(cli("SELECT json_extract(payload, '$.flipped') FROM turnovers;"), "[]\n");
  // The second flip takes the id out of the list again, but each flip is logged as its own event,
  // hence two.
  EXPECT_EQ(
      cli("SELECT COUNT(*) FROM events WHERE id > " + std::to_string(since) + " AND summary = 'Flipped a conflict';"),
      "2\n");
  EXPECT_FALSE(film.error());
}

}  // namespace
