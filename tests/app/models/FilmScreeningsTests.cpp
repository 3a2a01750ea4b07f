/*
 * Checks how marks and notes behave while a cut is watched: where a mark lands, when its editor
 * opens, what undo does, and how a screening starts and ends. The first fixture has no picture, so
 * its tests place the playhead by hand, act through the model and then read the result back from
 * the store as well as from the model. The second renders a short real take with ffmpeg and lets
 * the player reach the end by itself. In both, the store is filled first and the film opened
 * afterwards, so the model starts with a kept cut.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A film of a 20-second cut at 30 fps with one kept cut, opened in the
// application's model with a window's undo manager.
class FilmScreeningsTest : public DirectingFixture {
protected:
  AppPlaces places;
  // Declared before the film, which is handed a pointer to it: members are destroyed in reverse
  // order, so the film goes first and never holds a dangling pointer.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    // At 30 fps one frame lasts 1/30 s, which the test of a mark at the very end counts on.
    store->update(store->revision(), "rate", "r", "Rate",
                  [](Project& p) { p.sequences[0].frameRate = FrameRate(30, 1); });
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
    film->state().setRoom(Room::cut);
  }
  // The stored note's life-cycle state as the sqlite3 shell reads it.
  std::string stateOf(const std::string& id) {
    // A note stored without a state reads as "(none)", so it can't be mistaken for a real one.
    return payload("comments", id).value("noteState", std::string("(none)"));
  }
  std::string newestNoteID() { return film->notes().empty() ? "" : lastNote().id; }
  // Sorts a copy by creation time. The sort is stable, so of two notes created at the same moment
  // the one later in the film's list wins. There must be at least one note, since back() on an
  // empty list is undefined.
  ReviewComment lastNote() {
    std::vector<ReviewComment> all = film->notes();
    std::stable_sort(all.begin(), all.end(),
                     [](const ReviewComment& a, const ReviewComment& b) { return a.createdAt < b.createdAt; });
    return all.back();
  }
  // A mark while screening: the model plays without a picture here, so the
  // test moves the playhead itself.
  std::string markAt(double t) {
    film->playback().setPosition(t);
    // Counted before the mark so that a mark which adds nothing, or adds two notes, shows up here
    // and not as a puzzling id later on.
    size_t before = film->notes().size();
    film->screenings().mark();
    EXPECT_EQ(film->notes().size(), before + 1);
    return lastNote().id;
  }
};

}  // namespace

TEST_F(FilmScreeningsTest, AMarkIsANumberedDraftByTheDirectorAndItsUndoAlternates) {
  film->playback().setPlaying(true);  // playing in the cut room: a toast and an undo step
  // Taken before the mark, so the query below lists just the events the mark itself causes.
  int64_t since = lastEvent();
  const std::string id = markAt(4.5);
  EXPECT_EQ(cli("SELECT kind, summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;"),
            "feedback.created|Feedback from Director\n");
  JSONValue stored = payload("comments", id);
  EXPECT_EQ(stored["author"], "Director");
  EXPECT_EQ(stored["text"], "");
  EXPECT_EQ(stored["number"], 1);
  EXPECT_EQ(stored["noteState"], "draft");
  // The time is stored as a fraction, value over timescale, so the test compares the quotient and
  // doesn't depend on the timescale chosen.
  EXPECT_EQ(stored["time"]["value"].get<double>() / stored["time"]["timescale"].get<double>(), 4.5);
  EXPECT_EQ(stored["cutID"], film->cuts().back().id);
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Mark 1 at " + PlainTime::text(4.5));
  EXPECT_EQ(film->layers().toast()->detail, "Keep watching. Write it after.");
  EXPECT_FALSE(film->layers().toast()->glass);
  EXPECT_EQ(film->screenings().freshMarkID(), id);
  EXPECT_EQ(undo.undoName(), "Mark");
  // Undo drops the mark, redo restores it, and so on.
  for (const char* expected : {"dropped", "draft", "dropped", "draft"}) {
    SCOPED_TRACE(expected);
    if (undo.canUndo())
      undo.undo();
    else
      undo.redo();
    if (std::string(expected) == "dropped") {
      EXPECT_TRUE(undo.canRedo());
      EXPECT_FALSE(undo.canUndo());
    }
    EXPECT_EQ(stateOf(id), expected);
  }
}

TEST_F(FilmScreeningsTest, AMarkWhilePausedInTheCutRoomOpensAtOnceOneFrameBeforeTheEnd) {
  // Turned on beforehand so that the check below proves the mark turns it off.
  film->writing().setDrawingStretch(true);
  // The cut is 20 s long, so its end has no frame to show. The mark is stored one frame earlier,
  // at 20 - 1/30, about 19.967 s.
  const std::string id = markAt(20);
  EXPECT_FALSE(film->layers().toast());
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), id);
  EXPECT_FALSE(film->writing().drawingStretch());
  JSONValue time = payload("comments", id)["time"];
  EXPECT_NEAR(time["value"].get<double>() / time["timescale"].get<double>(), 20 - 1.0 / 30, 1e-9);
}

TEST_F(FilmScreeningsTest, AScreeningsMarksAreListedUnundoableAndWrittenUpFromTheFirstDraft) {
  film->playback().setPosition(19.6);  // 0.4 s before the end: the screening starts from the top
  film->screenings().watchThrough();
  EXPECT_TRUE(film->screenings().watchingCut());
  EXPECT_TRUE(film->playback().playing());
  EXPECT_EQ(film->playback().position(), 0);
  EXPECT_TRUE(film->screenings().screeningStartedAt());
  const std::string first = markAt(2);
  EXPECT_TRUE(film->layers().toast()->glass);
  EXPECT_EQ(film->layers().toast()->title, "Mark 1 at " + PlainTime::text(2));
  const std::string second = markAt(5);
  const std::string third = markAt(8);
  EXPECT_EQ(film->screenings().screeningMarkIDs(), (std::vector<std::string>{first, second, third}));
  // Outside a screening a mark can be undone; here three marks have left no step behind.
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());

  // The first mark was written meanwhile: the write-up opens the second.
  store->turnovers().editNote(first, std::string("Too slow"), std::nullopt, std::nullopt, std::nullopt);
  // The edit above went straight to the store, so the film has to reload before it can tell that
  // the first mark is no longer a draft.
  film->refresh(true);
  // Set to another tab first, so that finding the sheet afterwards shows that the write-up
  // switched it.
  film->writing().setNotesTab(NotesTab::outside);
  film->screenings().endScreening(true);
  EXPECT_FALSE(film->screenings().watchingCut());
  EXPECT_FALSE(film->playback().playing());
  EXPECT_FALSE(film->screenings().screeningStartedAt());
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), second);
  // The playhead goes to the mark being written up, the one made at 5 s.
  EXPECT_EQ(film->playback().position(), 5);
  EXPECT_EQ(film->screenings().screeningMarkIDs().size(), 3u);
  // Return goes on to the next mark.
  film->writing().setDraftText("Louder");
  film->writing().saveWriting(true);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), third);

  // With no draft mark left nothing opens and the tab stays.
  film->writing().stopWriting();
  film->playback().setPosition(10);
  // No mark is made before this second screening ends, so there is nothing for its write-up to
  // open.
  film->screenings().watchThrough();
  EXPECT_EQ(film->playback().position(), 10);  // 10 s before the end: no rewind
  film->writing().setNotesTab(NotesTab::questions);
  film->screenings().endScreening(true);
  EXPECT_EQ(film->writing().notesTab(), NotesTab::questions);
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
}

TEST_F(FilmScreeningsTest, WatchingThroughNeedsAKeptCutClosesTheReelAndKeepsAPlayheadAwayFromTheEnd) {
  // A film opened on no folder has no kept cut, so the call is expected to do nothing.
  FilmModel empty;
  empty.screenings().watchThrough();
  EXPECT_FALSE(empty.screenings().watchingCut());

  film->state().setRoom(Room::dailies);
  film->changes().setReelOpen(true);
  film->changes().setPlayingChanges(true);
  // Together with the start from 19.6 s in the test above, this places the limit for rewinding
  // between 0.4 and 0.6 s before the end.
  film->playback().setPosition(19.4);  // 0.6 s before the end: plays on from there
  film->screenings().watchThrough();
  EXPECT_EQ(film->room(), Room::cut);
  EXPECT_FALSE(film->changes().reelOpen());
  EXPECT_FALSE(film->changes().playingChanges());
  EXPECT_TRUE(film->screenings().watchingCut());
  EXPECT_EQ(film->playback().position(), 19.4);
  // Leaving the cut room ends the screening without a write-up.
  film->rooms().go(Room::dailies);
  EXPECT_FALSE(film->screenings().watchingCut());
  EXPECT_FALSE(film->playback().playing());
}

TEST_F(FilmScreeningsTest, OnlyTheNewestMarkStaysFresh) {
  // While paused in the cut room a mark would open its editor at once; playing keeps both marks as
  // plain drafts.
  film->playback().setPlaying(true);
  const std::string first = markAt(1);
  const std::string second = markAt(2);
  EXPECT_EQ(film->screenings().freshMarkID(), second);
  // Created after both marks, so the changes they made themselves are not counted.
  QSignalSpy fresh(&film->screenings(), &FilmScreenings::freshMarkIDChanged);
  // The first mark's clearing comes first and leaves the second alone.
  ASSERT_TRUE(fresh.wait(5000));
  EXPECT_FALSE(film->screenings().freshMarkID());
  EXPECT_EQ(fresh.count(), 1);
  EXPECT_NE(first, second);
}

TEST_F(FilmScreeningsTest, DroppingAndRestoringAlternateAndARefusalLeavesNoStep) {
  const std::string id = note("Tighter").id;
  film->refresh(true);
  film->screenings().dropNote(id);
  EXPECT_EQ(stateOf(id), "dropped");
  EXPECT_EQ(undo.undoName(), "Drop Note");
  undo.undo();
  // Undo brings back the state the note had before the drop, here "written" and not "draft".
  EXPECT_EQ(stateOf(id), "written");
  EXPECT_EQ(undo.redoName(), "Drop Note");  // the redo keeps the name of what was undone
  undo.redo();
  EXPECT_EQ(stateOf(id), "dropped");
  // Empties the stack, so the last check of this test can only be about the refused drop.
  undo.removeAll();

  // An answered note cannot be dropped; undoing must not restore anything.
  const std::string answered = note("Warmer").id;
  rewriteNote(answered, [](ReviewComment& n) { n.noteState = NoteState::answered; });
  film->screenings().dropNote(answered);
  EXPECT_EQ(film->error(), "Answered notes can't be dropped.");
  EXPECT_EQ(stateOf(answered), "answered");
  EXPECT_FALSE(undo.canUndo());
}

// --- A screening played to the end of a real cut ----------------------------------------

namespace {

// Plays a real 1.2 s take, 30 frames at 25 fps, so the end of the cut comes from the player and
// not from a call in the test.
class FilmScreeningPlaybackTest : public FilmFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    FilmFixture::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    std::filesystem::path take = temp / "grey.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    how.arguments = {
        "-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "color=c=gray:s=64x48:r=25:d=1.2",
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
    ChildRun made = ChildProcesses::run(how);
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, where
    // resetting an empty film pointer does no harm.
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "screening-test", "{}", "Cut the take", [&](Project& p) {
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      cut.width = 64;
      cut.height = 48;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(1.2)), 1)};
    });
    // Without a kept cut, watching through would not start.
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    // The cut is prepared in the background, so the tests wait until that has finished and has
    // also produced something to play.
    ASSERT_TRUE(spinUntil([&] { return !film->playback().isPreparing() && film->playback().compiled(); }));
  }
  // Closes the film while the store and folder of the base fixture still exist.
  void TearDown() override { film.reset(); }
};

}  // namespace

TEST_F(FilmScreeningPlaybackTest, TheEndOfTheCutEndsTheScreeningWithTheWriteUp) {
  film->rooms().go(Room::cut, true);
  film->screenings().watchThrough();
  ASSERT_TRUE(film->screenings().watchingCut());
  ASSERT_TRUE(film->playback().playing());
  film->screenings().mark();
  ASSERT_EQ(film->screenings().screeningMarkIDs().size(), 1u);
  const std::string marked = film->screenings().screeningMarkIDs().front();
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  // Nothing here ends the screening by hand; spinning the event loop lets the cut run out and the
  // end arrive.
  ASSERT_TRUE(spinUntil([&] { return !film->screenings().watchingCut(); }));
  EXPECT_FALSE(film->playback().playing());
  EXPECT_FALSE(film->screenings().screeningStartedAt());
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), marked);
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
}

TEST_F(FilmScreeningPlaybackTest, TheEndOfTheCutEndsAPlayingReelOfChanges) {
  film->changes().setPlayingChanges(true);
  // Leaves 0.2 s to play, enough to reach the end by playing without a long wait.
  film->playback().seek(1.0);
  film->playback().togglePlayback();
  ASSERT_TRUE(spinUntil([&] { return !film->changes().playingChanges(); }));
  EXPECT_FALSE(film->playback().playing());
  EXPECT_EQ(film->changes().changeIndex(), 1);
}
