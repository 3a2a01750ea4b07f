/*
 * Exercises the queries behind the answers list, the change reel and the history, with the film
 * held in memory. The fixture gives each test a fresh film with two cuts; since none is chosen as
 * watched, the newer, cut-2, is the one the queries fall back on. Tests feed notes and a project
 * in through state() and playback(), then read changes() and history(), often altering the same
 * film step by step. The handle length comes from a shared preference, so SetUp sets it before
 * anything is measured.
 */
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

using namespace korvessan;

namespace {

// The state is set after construction because the constructor is not given one. Revision matters
// just to the test that looks a cut up by it; elsewhere the default of 1 will do.
NoteAnswer queriedAnswerIn(const std::string& cutID, std::optional<MediaRange> range = std::nullopt,
                           const std::string& state = "unreviewed", int64_t revision = 1) {
  NoteAnswer a(cutID, revision, "Done.", std::nullopt, range, std::nullopt, std::nullopt, 0);
  a.state = state;
  return a;
}

// Converts to whole 600ths of a second and stores a length, not an end: 1.5 to 3 becomes a start
// of 900/600 and a length of 900/600. Equal ends give a range of no length.
MediaRange rangeFromTo(double from, double to) {
  return MediaRange(MediaTime(int64_t(from * 600), 600), MediaTime(int64_t((to - from) * 600), 600));
}

ReviewComment answeredNote(const std::string& id, int64_t number, std::vector<NoteAnswer> answers) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.noteState = NoteState::answered;
  n.answers = std::move(answers);
  return n;
}

// A preview film with two kept cuts; the handle is 2 s.
class ChangesQueriesTest : public ::testing::Test {
protected:
  FilmModel film;
  // The cuts are made at 100 and 200, so cut-2 is the later by both time and revision.
  void SetUp() override {
    AppPreferences::set("handleSeconds", 2.0);
    film.state().setCuts(
        {ReviewCut("cut-1", "Cut 1", 10, "seq-1", 100), ReviewCut("cut-2", "Cut 2", 20, "seq-1", 200)});
  }
  std::vector<std::string> ids(const std::vector<ReviewComment>& notes) {
    std::vector<std::string> out;
    for (const auto& n : notes) out.push_back(n.id);
    return out;
  }
};

}  // namespace

namespace {

// The preview film's document at revision 20: one 60-s take in two clips,
// 0–30 s and 30–60 s of the cut.
Project sixtySeconds() {
  // The edit revision and the sequence id are those of cut-2. The two clips use different assets,
  // so that a test can assign each half of the cut to a scene of its own.
  Project p("Film");
  p.editRevision = 20;
  p.sequences[0].id = "seq-1";
  p.sequences[0].clips = {Clip("clip-1", std::string("asset-1"), "A001", ClipKind::video, 0, MediaTime(0, 1),
                               MediaRange(MediaTime(0, 1), MediaTime(30, 1)), 1),
                          Clip("clip-2", std::string("asset-2"), "A002", ClipKind::video, 0, MediaTime(30, 1),
                               MediaRange(MediaTime(0, 1), MediaTime(30, 1)), 1)};
  return p;
}

}  // namespace

TEST_F(ChangesQueriesTest, StatusTakesTheAnswersOwnStateFirstThenTheNoteInItsLatestCut) {
  const ReviewCut older("cut-1", "Cut 1", 10, "seq-1", 100);
  const ReviewCut newer("cut-2", "Cut 2", 20, "seq-1", 200);
  struct Case {
    const char* name;
    ReviewComment note;
    AnswerStatus inOlder, inNewer;
  };
  // Acceptance is recorded on the note and not on either answer. It counts for the note's latest
  // cut, cut-2, while the older cut-1 still reads as to be looked at.
  auto acceptedLater = answeredNote("a", 1, {queriedAnswerIn("cut-1"), queriedAnswerIn("cut-2")});
  acceptedLater.status = "accepted";
  // Here the two levels disagree: the answer in cut-1 is accepted though the note is reopened, and
  // keeps its own state. The one in cut-2 has none of its own and takes the note's.
  auto acceptedHere =
      answeredNote("b", 2, {queriedAnswerIn("cut-1", std::nullopt, "accepted"), queriedAnswerIn("cut-2")});
  acceptedHere.noteState = NoteState::reopened;
  auto reopened = answeredNote("c", 3, {queriedAnswerIn("cut-2")});
  reopened.noteState = NoteState::reopened;
  const std::vector<Case> cases{
      {"accepted by lifecycle in the newer cut", acceptedLater, AnswerStatus::toLook, AnswerStatus::accepted},
      {"the answer's own state decides alone", acceptedHere, AnswerStatus::accepted, AnswerStatus::reopened},
      {"reopened, not answered in the older cut", reopened, AnswerStatus::toLook, AnswerStatus::reopened},
      {"answer marked reopened", answeredNote("d", 4, {queriedAnswerIn("cut-2", std::nullopt, "reopened")}),
       AnswerStatus::toLook, AnswerStatus::reopened},
      {"no answers", ReviewComment{}, AnswerStatus::toLook, AnswerStatus::toLook},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(film.changes().status(c.note, older), c.inOlder);
    EXPECT_EQ(film.changes().status(c.note, newer), c.inNewer);
    // Passing no cut has to give the same result as passing the watched one, here the newer.
    EXPECT_EQ(film.changes().status(c.note, std::nullopt), c.inNewer);  // the watched cut
  }
  FilmModel empty;
  // With no cut to judge by, even an accepted note comes out as still to look at.
  EXPECT_EQ(empty.changes().status(acceptedLater, std::nullopt), AnswerStatus::toLook);
  EXPECT_TRUE(empty.changes().toReview().empty());
  EXPECT_TRUE(empty.changes().answers(AnswersTab::all).empty());
  EXPECT_EQ(empty.changes().answersTab(), AnswersTab::review);
}

TEST_F(ChangesQueriesTest, TheListsFollowTheTabAndHoldingKeepsTheTabAndTheRows) {
  auto first = answeredNote("n1", 1, {queriedAnswerIn("cut-2")});
  auto second = answeredNote("n2", 2, {queriedAnswerIn("cut-2")});
  auto done = answeredNote("n3", 3, {queriedAnswerIn("cut-2", std::nullopt, "accepted")});
  auto back = answeredNote("n4", 4, {queriedAnswerIn("cut-2", std::nullopt, "reopened")});
  // The notes are stored in reverse, so the expected lists show sorting by number. The reopened n4
  // is in neither the review nor the accepted list and turns up under all.
  film.state().setNotes({back, done, second, first});
  EXPECT_EQ(ids(film.changes().toReview()), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(ids(film.changes().acceptedAnswers()), std::vector<std::string>{"n3"});
  EXPECT_EQ(ids(film.changes().answers(AnswersTab::all)), (std::vector<std::string>{"n1", "n2", "n3", "n4"}));
  EXPECT_EQ(film.changes().answersTab(), AnswersTab::review);

  // The director works down the list: the tab and the rows stay.
  film.changes().holdList("n1");
  film.changes().holdList("n2");
  first.answers->back().state = "accepted";
  second.answers->back().state = "accepted";
  film.state().setNotes({back, done, second, first});
  // toReview stays a live query and is empty now; the held rows come back through answers() alone.
  EXPECT_TRUE(film.changes().toReview().empty());
  EXPECT_EQ(film.changes().answersTab(), AnswersTab::review);
  EXPECT_EQ(ids(film.changes().answers(AnswersTab::review)), (std::vector<std::string>{"n1", "n2"}));
  // Without the hold the tab would have switched to the accepted answers.
  film.changes().setChosenTab(std::nullopt);
  EXPECT_EQ(film.changes().answersTab(), AnswersTab::accepted);

  EXPECT_EQ(answersTabNamed("accepted"), AnswersTab::accepted);
  // Names match by exact case, and an unknown one gives nothing instead of a default tab.
  EXPECT_EQ(answersTabNamed("Accepted"), std::nullopt);
  EXPECT_EQ(answersTabName(AnswersTab::all), "all");
}

TEST_F(ChangesQueriesTest, SelectNextWrapsAndCueingStopsAHandleBeforeTheChange) {
  // n2 is already accepted and so has to be stepped over. The early start of n1 tests the lower
  // limit of the cue position.
  auto a = answeredNote("n1", 1, {queriedAnswerIn("cut-2", rangeFromTo(1.5, 3))});
  auto b = answeredNote("n2", 2, {queriedAnswerIn("cut-2", rangeFromTo(10, 12), "accepted")});
  auto c = answeredNote("n3", 3, {queriedAnswerIn("cut-2", rangeFromTo(20, 21))});
  film.state().setProject(sixtySeconds());
  film.state().setNotes({a, b, c});
  film.playback().setPosition(30);
  // A selection in the writing state gives the next call something to clear: choosing an answer
  // there drops the selected note.
  film.writing().setSelectedNoteID("other");
  film.changes().selectNext("n3");  // after the last: wraps to the first still to look at
  EXPECT_EQ(film.changes().selectedAnswerNoteID(), "n1");
  EXPECT_EQ(film.writing().selectedNoteID(), std::nullopt);
  EXPECT_EQ(film.playback().position(), 0.0);  // 1.5 s less a 2-s handle, not below 0
  EXPECT_EQ(film.changes().selectedAnswer()->id, "n1");

  film.changes().selectNext("n1");
  EXPECT_EQ(film.changes().selectedAnswerNoteID(), "n3");
  // 20 s less the 2 s handle.
  EXPECT_EQ(film.playback().position(), 18.0);

  // The only one left to look at is the one just handled: nothing moves.
  c.answers->back().state = "accepted";
  film.state().setNotes({a, b, c});
  film.changes().selectNext("n1");
  // n1 is the only note still to look at, so the walk comes back to its starting point and leaves
  // n3 selected, although n3 is now accepted.
  EXPECT_EQ(film.changes().selectedAnswerNoteID(), "n3");
  // A note not in the list starts the walk at the top.
  film.changes().selectNext("gone");
  EXPECT_EQ(film.changes().selectedAnswerNoteID(), "n1");

  // Without a range the selection changes and the playhead stays.
  film.playback().setPosition(7);
  // This note was never added to the film. Its id is still stored as the selection, which is why
  // selectedAnswerNoteID and selectedAnswer disagree below.
  film.changes().selectAnswer(answeredNote("n9", 9, {queriedAnswerIn("cut-2")}), true);
  EXPECT_EQ(film.changes().selectedAnswerNoteID(), "n9");
  EXPECT_EQ(film.playback().position(), 7.0);
  EXPECT_EQ(film.changes().selectedAnswer(), std::nullopt);  // not an answer of the watched cut
}

TEST_F(ChangesQueriesTest, RangesMarksAndScenes) {
  struct Case {
    const char* name;
    std::optional<MediaRange> range;
    std::optional<CutStretch> expected;
  };
  // The second value of a range is a length: 3 with -2 would end at 1 and is held at 3. A length
  // with a timescale of 0 has no seconds and counts as none, but a start like that leaves no
  // stretch to show.
  const std::vector<Case> cases{
      {"plain", rangeFromTo(4, 6), CutStretch{4, 6}},
      {"ends before it starts", MediaRange(MediaTime(3, 1), MediaTime(-2, 1)), CutStretch{3, 3}},
      {"end without seconds", MediaRange(MediaTime(3, 1), MediaTime(5, 0)), CutStretch{3, 3}},
      {"start without seconds", MediaRange(MediaTime(3, 0), MediaTime(5, 1)), std::nullopt},
      {"no range", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(film.changes().answerRange(answeredNote("n", 1, {queriedAnswerIn("cut-2", c.range)}), std::nullopt),
              c.expected);
  }
  film.state().setNotes({answeredNote("n2", 2, {queriedAnswerIn("cut-2", rangeFromTo(8, 9))}),
                         answeredNote("n1", 1, {queriedAnswerIn("cut-2")}),
                         answeredNote("n3", 3, {queriedAnswerIn("cut-1", rangeFromTo(1, 2))})});
  // A mark needs a range in the watched cut and sits at its start. n1 has no range and n3 has one
  // only in cut-1, so n2 alone remains, at 8.
  EXPECT_EQ(film.changes().answerMarks(), (std::vector<StripMark>{{"n2", 8, StripMarkKind::editor, false}}));

  // A note without a range is titled by the scene it names: the dailies'
  // own title, even an empty one; nothing without a scene.
  Dailies dailies;
  DailiesScene untitled;
  untitled.id = "scene-1";
  untitled.number = 7;
  dailies.scenes = {untitled};
  film.state().setDailies(dailies);
  auto n = answeredNote("n1", 1, {queriedAnswerIn("cut-2")});
  n.sceneID = "scene-1";
  // The scene's number, 7, is not used to make up for the empty title.
  EXPECT_EQ(film.changes().answerSceneTitle(n), "");
  n.sceneID = std::nullopt;
  EXPECT_EQ(film.changes().answerSceneTitle(n), std::nullopt);
}

TEST_F(ChangesQueriesTest, SettingAnEqualValueIsSilentAndInPlaceChangesAlwaysTell) {
  auto& state = film.changes();
  // Each spy counts emissions from here on. Whole-value setters are expected to stay quiet when
  // nothing differs, whereas calls that edit the drafts or the sticky set in place emit each time.
  QSignalSpy replying(&state, &FilmChanges::replyingNoteIDChanged);
  QSignalSpy drafts(&state, &FilmChanges::draftsChanged);
  QSignalSpy sticky(&state, &FilmChanges::stickyChanged);
  state.setReplyingNoteID("n1");
  state.setReplyingNoteID("n1");
  EXPECT_EQ(replying.count(), 1);
  state.setDrafts({{"n1", "Less"}});
  state.setDrafts({{"n1", "Less"}});
  EXPECT_EQ(drafts.count(), 1);
  state.setDraft("n1", "Less");
  state.removeDraft("n9");
  // One from setDrafts and two more here, though the text was the same and n9 had no draft to
  // remove. Code listening to this signal cannot take it as proof of a difference.
  EXPECT_EQ(drafts.count(), 3);
  state.setDraft("n2", "");
  // An empty draft is kept as an entry, so having one and having text are separate questions.
  EXPECT_EQ(state.drafts().count("n2"), 1u);
  state.insertSticky("n1");
  state.insertSticky("n1");
  EXPECT_EQ(sticky.count(), 2);
  // changes() hands out the same object each time, so connections made to it remain good.
  EXPECT_EQ(&film.changes(), &state);
}

TEST_F(ChangesQueriesTest, TheReelsAnswerUnderThePlayhead) {
  film.state().setProject(sixtySeconds());
  // The numbers run against the order of the ranges, so reelAnswers has to sort by start time. n0
  // has no range and drops out.
  film.state().setNotes({answeredNote("n3", 1, {queriedAnswerIn("cut-2", rangeFromTo(30, 32))}),
                         answeredNote("n2", 2, {queriedAnswerIn("cut-2", rangeFromTo(11, 13))}),
                         answeredNote("n1", 3, {queriedAnswerIn("cut-2", rangeFromTo(10, 12))}),
                         answeredNote("n0", 4, {queriedAnswerIn("cut-2")})});
  // With 2 s handles the changes become 8 to 14 and 9 to 15, which overlap and merge into 8 to 15;
  // the third, 30 to 32, stands alone as 28 to 34.
  ASSERT_EQ(film.changes().changeReel(film.queries().watchedCut()), (std::vector<CutStretch>{{8, 15}, {28, 34}}));
  EXPECT_EQ(ids(film.changes().reelAnswers()), (std::vector<std::string>{"n1", "n2", "n3"}));
  struct Case {
    double position;
    int changeIndex;
    std::optional<std::string> playing;
    bool inHandle;
  };
  // The last two cases pair a position with index 1. At 10 the playhead lies outside that range,
  // 28 to 34, so the range under it is used and n1 has just begun. At 29 it is inside, before the
  // change starts, so n3 is the one ahead.
  const std::vector<Case> cases{
      {11.5, 0, "n2", false},       // both hold it: the later start wins
      {9, 0, "n1", true},           // the lead-in handle: the change ahead
      {14, 0, "n2", true},          // the tail: the last change of the range
      {33, 5, "n3", true},          // index outside the reel: the range under the playhead
      {20, 5, std::nullopt, true},  // between ranges
      {10, 1, "n1", false},        {29, 1, "n3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    film.playback().setPosition(c.position);
    film.changes().setChangeIndex(c.changeIndex);
    const auto playing = film.changes().playingAnswer();
    EXPECT_EQ(playing ? std::optional(playing->id) : std::nullopt, c.playing);
    EXPECT_EQ(film.changes().inHandle(), c.inHandle);
  }
  FilmModel empty;
  // With no reel there is no change under the playhead, and that counts as being in a handle.
  EXPECT_TRUE(empty.changes().inHandle());
  EXPECT_EQ(empty.changes().playingAnswer(), std::nullopt);
}

TEST_F(ChangesQueriesTest, TheHistorysCutsAndTheCutOfARevision) {
  const ReviewCut one("cut-1", "Cut 1", 10, "seq-1", 100);
  const ReviewCut two("cut-2", "Cut 2", 20, "seq-1", 200);
  // Made at the same moment as Cut 2 but at a higher revision, so the tests can tell ordering by
  // time from ordering by revision.
  const ReviewCut twin("cut-3", "Cut 3", 30, "seq-1", 200);
  film.state().setCuts({one, two, twin});
  EXPECT_EQ(film.history().historyCut(), twin);  // the watched cut
  film.playback().setWatchedCutID("cut-2");
  EXPECT_EQ(film.history().historyCut(), two);
  // A chosen history cut takes precedence over the watched one; an id that matches no cut is
  // ignored and the watched cut is used again.
  film.changes().setHistoryCutID("cut-1");
  EXPECT_EQ(film.history().historyCut(), one);
  film.changes().setHistoryCutID("gone");
  EXPECT_EQ(film.history().historyCut(), two);
  FilmModel none;
  EXPECT_EQ(none.history().historyCut(), std::nullopt);

  EXPECT_EQ(film.history().cutBefore(one), std::nullopt);
  EXPECT_EQ(film.history().cutBefore(twin), one);  // the same moment is not before
  EXPECT_EQ(film.history().cutBefore(std::nullopt), std::nullopt);

  // An answer made at revision 25 names its cut; other revisions go by the
  // cuts' own revisions.
  film.state().setNotes({answeredNote("n1", 1, {queriedAnswerIn("cut-1", std::nullopt, "unreviewed", 25)})});
  // By revision alone 25 would belong to Cut 2, the last at or below it, but the answer's own cut
  // wins. 29 has no such answer and goes to Cut 2, 99 goes to the highest, and 9 lies below them
  // all.
  for (auto [revision, expected] : std::vector<std::pair<std::optional<int64_t>, std::optional<ReviewCut>>>{
           {25, one}, {29, two}, {30, twin}, {99, twin}, {9, std::nullopt}, {std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(revision.value_or(-1));
    EXPECT_EQ(film.history().cutAtRevision(revision), expected);
  }
}

TEST_F(ChangesQueriesTest, RevertBlockersInTheirOrder) {
  film.state().setProject(sixtySeconds());
  Dailies dailies;
  DailiesScene kitchen;
  kitchen.id = "scene-1";
  kitchen.number = 12;
  kitchen.title = "Kitchen";
  // The locked kitchen is tied to asset-2 further down, which puts it at 30 to 60 s of the cut;
  // the unlocked porch covers the first half.
  kitchen.locked = true;
  DailiesScene porch;
  porch.id = "scene-2";
  porch.number = 13;
  porch.title = "Porch";
  dailies.scenes = {kitchen, porch};
  dailies.takes["asset-1"] = TakeInfo(std::optional<std::string>("scene-2"), std::nullopt, std::nullopt);
  dailies.takes["asset-2"] = TakeInfo(std::optional<std::string>("scene-1"), std::nullopt, std::nullopt);
  film.state().setDailies(dailies);
  const auto cut = film.queries().watchedCut();

  // The ranges are placed around the scene boundary at 30 s. 25 to 31 crosses it. 29.995 with no
  // length lies before it, and reaches past it only when widened by a hundredth, to 30.005.
  auto inPorch = answeredNote("n1", 1, {queriedAnswerIn("cut-2", rangeFromTo(10, 12))});
  auto acrossTheCut = answeredNote("n2", 2, {queriedAnswerIn("cut-2", rangeFromTo(25, 31))});
  auto atTheCutPoint = answeredNote("n3", 3, {queriedAnswerIn("cut-2", rangeFromTo(29.995, 29.995))});
  auto namedScene = answeredNote("n4", 4, {queriedAnswerIn("cut-2")});
  namedScene.sceneID = "scene-1";
  // Both this note and the next have ranges inside the unlocked porch, so the scene lock cannot be
  // what blocks them. The later answer counts although cut-9 is not among the film's cuts.
  auto later = answeredNote("n5", 5, {queriedAnswerIn("cut-2", rangeFromTo(10, 12)), queriedAnswerIn("cut-9")});
  auto reopened = answeredNote("n6", 6, {queriedAnswerIn("cut-2", rangeFromTo(10, 12), "reopened")});
  struct Case {
    const char* name;
    ReviewComment note;
    std::optional<std::string> blocker;
  };
  const std::vector<Case> cases{
      {"free", inPorch, std::nullopt},
      {"reaches a locked scene", acrossTheCut, "Unlock 12 Kitchen to revert"},
      {"no length still covers a hundredth", atTheCutPoint, "Unlock 12 Kitchen to revert"},
      {"no range, a locked scene named", namedScene, "Unlock 12 Kitchen to revert"},
      {"answered again later", later, "A later cut changed this again"},
      {"reopened", reopened, "This note is already reopened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text names the scene by number and title, so a change to either in the setup must be
    // carried into the expected strings.
    EXPECT_EQ(film.history().revertBlocker(c.note, cut), c.blocker);
  }
  EXPECT_EQ(film.history().lockedScene(inPorch, cut), std::nullopt);
  EXPECT_EQ(film.history().lockedScene(acrossTheCut, cut)->id, "scene-1");
  // This note was free a moment ago, so the missing cut is the sole reason.
  EXPECT_EQ(film.history().revertBlocker(inPorch, std::nullopt), "No cut");
  DirectingState locked;
  locked.pictureLocked = true;
  film.state().setDirecting(locked);
  EXPECT_EQ(film.history().revertBlocker(inPorch, cut), "Unlock picture to revert");
  // Both reasons hold here and the missing cut is the one reported, which fixes the order of the
  // two checks.
  EXPECT_EQ(film.history().revertBlocker(inPorch, std::nullopt), "No cut");
}
