// The cut room's decisions on a preview of the sample film: which stage and
// side show, the strip's marks, the accept-all question and leaving.
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/SubModels.hpp"
#include "app/rooms/cut/CutPrimary.hpp"
#include "app/rooms/cut/CutRoomRules.hpp"
#include "app/rooms/cut/CutRoomView.hpp"
#include "app/rooms/cut/CutStage.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

using namespace korvessan;
using namespace korvessan::CutRoomRules;

namespace {

// Times are counted in 600ths of a second, so 20.0 becomes 12000/600. Rounding to the nearest step
// keeps a small floating-point error from dropping a time to the step below.
MediaTime secondsAt(double seconds) {
  return MediaTime(int64_t(std::llround(seconds * 600)), 600);
}

NoteOption rulesOption(const std::string& label) {
  NoteOption o;
  o.label = label;
  return o;
}

// The sample film is made by the member initialiser, so it exists before SetUp runs. SetUp then
// clears its turnovers, and a test that needs one adds it. latest is read without a check, so the
// sample film must have a cut.
class CutRoomRulesTest : public ::testing::Test {
protected:
  std::unique_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  std::string latest;

  void SetUp() override {
    film->state().setTurnovers({});
    latest = film->queries().latestCut()->id;
  }
  // number also serves as createdAt, so notes with higher numbers are newer. Without a time the
  // note's own time stays unset.
  ReviewComment written(const std::string& id, int number, std::optional<double> time) {
    ReviewComment n;
    n.id = id;
    n.number = number;
    n.text = "Note " + id;
    n.noteState = NoteState::written;
    n.createdAt = number;
    if (time) n.time = secondsAt(*time);
    return n;
  }
  // A note answered in the latest cut, at `time`, its answer over `range`.
  ReviewComment answered(const std::string& id, int number, std::optional<std::pair<double, double>> range,
                         bool options = false, const std::string& state = "unreviewed") {
    // The note itself always sits at 1.0 second, apart from the answer's range. A test can
    // therefore tell whether a position came from the note or from its answer.
    ReviewComment n = written(id, number, 1.0);
    n.noteState = state == "accepted" ? NoteState::accepted : NoteState::answered;
    // range is given as start and end, while MediaRange is built here from start and length:
    // (20.0, 22.0) becomes a start of 20 and a length of 2. Without a range the answer has no
    // stretch in the cut.
    NoteAnswer a(latest, 1, "Done.", std::nullopt,
                 range ? std::optional(MediaRange(secondsAt(range->first), secondsAt(range->second - range->first)))
                       : std::nullopt,
                 options ? std::optional(std::vector{rulesOption("A"), rulesOption("B")}) : std::nullopt, std::nullopt,
                 0);
    a.state = state;
    n.answers = std::vector{a};
    return n;
  }
  // Starts from a written note and turns it into one from outside that still waits: no number, a
  // draft state and outsideState "inbox". time and scene are independent, so a note can be placed
  // by a moment, by a scene or by neither.
  ReviewComment inbox(const std::string& id, std::optional<double> time, std::optional<std::string> scene) {
    ReviewComment n = written(id, 0, time);
    n.number.reset();
    n.authorRole = "outside";
    n.outsideState = "inbox";
    n.noteState = NoteState::draft;
    n.sceneID = std::move(scene);
    return n;
  }
};

// Keeps the order of the marks, so comparing the ids checks their sequence as well as which ones
// are there.
std::vector<std::string> markIDs(const std::vector<StripMark>& marks) {
  std::vector<std::string> out;
  for (const auto& m : marks) out.push_back(m.id);
  return out;
}

}  // namespace

TEST_F(CutRoomRulesTest, TheFirstStageThatAppliesShows) {
  film->state().setNotes({answered("plain", 1, std::pair(1.0, 2.0)), answered("two", 2, std::pair(3.0, 4.0), true)});
  EXPECT_EQ(stage(*film), Stage::film);

  film->changes().setComparingNoteID("two");
  EXPECT_EQ(stage(*film), Stage::options);
  // An answer without options, or a note that is gone, falls through.
  film->changes().setComparingNoteID("plain");
  EXPECT_EQ(stage(*film), Stage::film);
  film->changes().setComparingNoteID("gone");
  EXPECT_EQ(stage(*film), Stage::film);

  // Locking is wanted but scenes can't lock while an answer waits.
  film->changes().setLockingScenes(true);
  // Both notes still have unreviewed answers, so wanting the lock stage isn't enough and the film
  // stage stays.
  EXPECT_FALSE(CutPrimary::canLockScenes(*film));
  EXPECT_EQ(stage(*film), Stage::film);
  // Every answer looked at and nothing new written: the lock stage returns.
  film->changes().setComparingNoteID(std::nullopt);
  film->state().setNotes({answered("plain", 1, std::pair(1.0, 2.0), false, "accepted")});
  // An assertion that stops the test, because the stage check after it depends on scenes being
  // lockable.
  ASSERT_TRUE(CutPrimary::canLockScenes(*film));
  EXPECT_EQ(stage(*film), Stage::lockScenes);

  // Comparing two cuts wins over everything.
  film->state().setNotes({answered("two", 2, std::pair(3.0, 4.0), true)});
  film->changes().setComparingNoteID("two");
  // The lock request from above is still set and a note with options is being compared, so this
  // flag has two rivals to beat.
  film->changes().setComparingCuts(true);
  EXPECT_EQ(stage(*film), Stage::compareCuts);
}

TEST_F(CutRoomRulesTest, AGraphicMadeForTheSelectedAnswerShowsItsStageUnlessAnEarlierOneWins) {
  film->state().setNotes({answered("plain", 1, std::pair(1.0, 2.0)), answered("two", 2, std::pair(3.0, 4.0), true)});
  // The graphic is tied to the note "plain" by noteID. "two" has an answer but no graphic, which
  // gives the table a selected answer that must not show the graphic stage.
  Graphic title;
  title.name = "lower-third";
  title.noteID = "plain";
  film->graphics().setGraphics({title});
  const struct {
    const char* why;
    std::optional<std::string> selected, comparing;
    Stage expected;
  } cases[] = {
      {"no answer selected", std::nullopt, std::nullopt, Stage::film},
      {"the answer with the graphic", "plain", std::nullopt, Stage::graphic},
      {"an answer without one", "two", std::nullopt, Stage::film},
      {"a note that is gone", "gone", std::nullopt, Stage::film},
      {"options compared", "plain", "two", Stage::options},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The film is shared by all rows, so each row sets both ids, the empty ones included.
    // Otherwise a selection would carry over. The last row selects the note with the graphic and
    // still gets the options stage.
    film->changes().setSelectedAnswerNoteID(c.selected);
    film->changes().setComparingNoteID(c.comparing);
    EXPECT_EQ(stage(*film), c.expected);
  }
}

TEST_F(CutRoomRulesTest, TheSideIsTheNotesSheetUnlessTheCuttingPanelShows) {
  EXPECT_EQ(side(*film), Side::notes);
  EXPECT_TRUE(composerShown(*film));
  // The cutting panel needs three things together: a notes turnover being cut, the progress side
  // and a notes tab that leaves room for it. The steps below take away the side and then the tab,
  // and the notes sheet returns both times.
  SampleFilm::withTurnover(*film, TurnoverState::cutting, true);
  ASSERT_TRUE(film->writing().notesTurnover());
  film->writing().notesUI().setCuttingSide(CuttingSide::progress);
  EXPECT_EQ(side(*film), Side::cutting);
  EXPECT_FALSE(composerShown(*film));
  // Turned to its notes side, the sheet and the composer show.
  film->writing().notesUI().setCuttingSide(CuttingSide::notes);
  EXPECT_EQ(side(*film), Side::notes);
  EXPECT_TRUE(composerShown(*film));
  // On another tab the cutting panel gives way too.
  film->writing().notesUI().setCuttingSide(CuttingSide::progress);
  film->writing().setNotesTab(NotesTab::questions);
  EXPECT_EQ(side(*film), Side::notes);
}

TEST_F(CutRoomRulesTest, StripMarksInThreeGroups) {
  const auto scenes = film->queries().stripScenes();
  // scenes[1] is used below, so the test stops here if the strip has fewer than two scenes.
  ASSERT_GE(scenes.size(), 2u);
  film->state().setNotes({
      written("mine", 1, 12.0),
      answered("changed", 2, std::pair(20.0, 22.0)),
      answered("unplaced", 3, std::nullopt),  // answered without a stretch: no mark at all
      inbox("at-moment", 30.0, std::nullopt),
      inbox("at-scene", std::nullopt, scenes[1].id),
      inbox("off-strip", std::nullopt, std::string("scene-gone")),
  });
  auto marks = stageMarks(*film);
  EXPECT_EQ(markIDs(marks), (std::vector<std::string>{"mine", "changed"}));
  EXPECT_EQ(marks[1].kind, StripMarkKind::editor);
  // The mark stands where the answer's stretch begins, at 20.0, and not at the note's own time of
  // 1.0.
  EXPECT_EQ(marks[1].time, 20.0);

  film->writing().setNotesTab(NotesTab::outside);
  marks = stageMarks(*film);
  // The outside tab adds its marks after the others. "off-strip" gets none, because it has no time
  // and its scene isn't on the strip.
  EXPECT_EQ(markIDs(marks), (std::vector<std::string>{"mine", "changed", "at-moment", "at-scene"}));
  EXPECT_EQ(marks[2].kind, StripMarkKind::outside);
  EXPECT_EQ(marks[2].time, 30.0);
  // A note with a scene but no time is placed at the start of that scene.
  EXPECT_EQ(marks[3].time, scenes[1].start);
}

TEST_F(CutRoomRulesTest, TheSelectedOutsideNoteOnlyWhileInTheInbox) {
  film->state().setNotes({inbox("waiting", 3.0, std::nullopt)});
  EXPECT_FALSE(selectedOutside(*film));
  film->writing().notesUI().setSelectedOutsideID("waiting");
  ASSERT_TRUE(selectedOutside(*film));
  EXPECT_EQ(selectedOutside(*film)->id, "waiting");
  auto declined = inbox("waiting", 3.0, std::nullopt);
  declined.outsideState = "declined";
  // The selected id isn't touched here. Only the note's outsideState has changed, and that alone
  // is enough to empty the result.
  film->state().setNotes({declined});
  EXPECT_FALSE(selectedOutside(*film));
}

TEST_F(CutRoomRulesTest, TheAcceptAllQuestion) {
  // Note c has two options and waits for a pick, so the question counts 3 - 1 = 2 answers. It is
  // also the reason for the second sentence of the message, which is gone once only note a is
  // left.
  film->state().setNotes({answered("a", 1, std::pair(1.0, 2.0)), answered("b", 2, std::pair(3.0, 4.0)),
                          answered("c", 3, std::pair(5.0, 6.0), true)});
  auto alert = acceptAllAlert(*film);
  EXPECT_EQ(alert.title, "Accept 2 answers?");
  EXPECT_EQ(alert.accept, "Accept 2");
  EXPECT_EQ(alert.message,
            "They stay in " + film->queries().watchedCut()->name + ". Answers with two options wait for your pick.");
  film->state().setNotes({answered("a", 1, std::pair(1.0, 2.0))});
  EXPECT_EQ(acceptAllAlert(*film).message, "They stay in " + film->queries().watchedCut()->name + ".");
  // Without cuts there is no watched cut to name, so the message falls back to "this cut".
  film->state().setCuts({});
  EXPECT_EQ(acceptAllAlert(*film).message, "They stay in this cut.");
}

TEST_F(CutRoomRulesTest, LeavingResetsTheRoomsPassingState) {
  film->state().setNotes({answered("two", 2, std::pair(3.0, 4.0), true)});
  // A reference to the same object that film->changes() returns, so both spellings below act on
  // one state. Each value is moved off its resting state first; otherwise the checks after leave
  // would pass without a reset.
  auto& changes = film->changes();
  changes.insertSticky("two");
  changes.setShowAllAnswers(true);
  changes.setComparingCuts(true);
  changes.setLockingScenes(true);
  film->changes().setComparingNoteID("two");
  film->changes().setSelectedAnswerNoteID("two");
  film->writing().setNotesTab(NotesTab::outside);
  leave(*film);
  EXPECT_TRUE(changes.sticky().empty());
  EXPECT_FALSE(changes.showAllAnswers());
  EXPECT_FALSE(changes.comparingCuts());
  EXPECT_FALSE(changes.lockingScenes());
  EXPECT_FALSE(film->changes().comparingNoteID());
  // What the director chose stays.
  EXPECT_EQ(film->changes().selectedAnswerNoteID(), "two");
  EXPECT_EQ(film->writing().notesTab(), NotesTab::outside);
}

TEST_F(CutRoomRulesTest, TheRoomTakesTheKeyboardBackWhenAnOverlayEnds) {
  // Starting values never react.
  film->state().setSheet(ActiveSheet::turnover);
  film->screenings().setWatchingCut(true);
  film->changes().setReplyingNoteID("n");
  SampleFilm::withTurnover(*film, TurnoverState::cutting, true);
  // Set away from progress so that the last check of this test can see it turn back.
  film->writing().notesUI().setCuttingSide(CuttingSide::notes);
  CutRoomView view;
  view.setFilm(film.get());
  QSignalSpy focus(&view, &CutRoomView::takeFocus);
  EXPECT_EQ(focus.count(), 0);

  // focusAfter is a running total and not a count per step. A step that must not take the keyboard
  // repeats the number before it, as "a sheet opens" does with 1.
  struct Step {
    const char* what;
    std::function<void()> change;
    int focusAfter;
  };
  // The steps share one film and build on each other, so their order matters. Sheets and
  // screenings give the keyboard back only when they end, while the reel does so on opening (2 to
  // 3) and again on closing (3 to 4).
  const std::vector<Step> steps = {
      {"a sheet closes", [&] { film->state().setSheet(std::nullopt); }, 1},
      {"a sheet opens", [&] { film->state().setSheet(ActiveSheet::lockPicture); }, 1},
      {"a reply ends", [&] { film->changes().setReplyingNoteID(std::nullopt); }, 2},
      {"the reel opens", [&] { film->changes().setReelOpen(true); }, 3},
      {"the reel closes", [&] { film->changes().setReelOpen(false); }, 4},
      {"a screening ends", [&] { film->screenings().setWatchingCut(false); }, 5},
      {"a screening starts", [&] { film->screenings().setWatchingCut(true); }, 5},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(focus.count(), step.focusAfter);
  }
  // Playing the changes opens the reel.
  film->changes().setPlayingChanges(true);
  EXPECT_TRUE(film->changes().reelOpen());
  // The notes turnover going away turns the cutting panel back to progress.
  film->state().setTurnovers({});
  EXPECT_EQ(film->writing().notesUI().cuttingSide(), CuttingSide::progress);
}

// A preview film's still is the art of the strip scene under the playhead;
// at the film's very end that is the last scene's, not the empty room's.
TEST_F(CutRoomRulesTest, ThePreviewStillIsTheArtOfTheSceneUnderThePlayheadUpToTheEnd) {
  // Indexed by the number of a scene's art value, so the names must stay in the order of that
  // enum.
  static const char* arts[] = {"dusk", "room", "night", "day", "hands"};
  // This local hides the stage() function used in the tests above, so stage.stage() below calls
  // the member of CutStage.
  CutStage stage;
  stage.setFilm(film.get());
  const auto scenes = film->queries().stripScenes();
  ASSERT_GE(scenes.size(), 2u);
  ASSERT_NE(std::string(arts[int(scenes.back().art)]), "room") << "the end case would show nothing";
  struct Case {
    double at;
    std::string still;
  };
  // The very start, a point well inside a scene and the very end. The middle is the average of
  // start and end, so a scene from 10 to 20 would be tested at 15. The end is the delicate one, as
  // no scene follows it.
  const Case cases[] = {
      {scenes.front().start, arts[int(scenes.front().art)]},
      {(scenes[1].start + scenes[1].end) / 2, arts[int(scenes[1].art)]},
      {scenes.back().end, arts[int(scenes.back().art)]},
  };
  for (const auto& c : cases) {
    // The same CutStage is kept for all cases, so the still has to follow the playhead each time
    // it moves.
    film->playback().setPosition(c.at);
    EXPECT_EQ(stage.stage().value("still").toString().toStdString(), c.still) << "at " << c.at;
  }
}
