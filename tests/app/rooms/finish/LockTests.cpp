// The picture lock's checks and confirm action, and the scene lock bar's
// rules: tables over preview films, and a real film whose store is read
// back with sqlite3.
#include "app/AppTestSupport.hpp"
#include "app/kit/Announcer.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/Locks.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;

// Stands in for the current Announcer and keeps what it is told in order, so a test can compare
// the whole list and notice an extra or repeated message as well as a missing one.
class LockAnnouncer : public Announcer {
public:
  std::vector<std::string> said;
  void announce(const std::string& words) override { said.push_back(words); }
};

// Flattens a check into one line so a whole list compares as strings. Optional parts appear only
// when set: a failing notes check with a detail and a fix reads "notes fail: 2 notes still open /
// Notes 7 {Open the Cut}".
std::string checkLine(const LockCheck& c) {
  // Indexed by the status's integer value, so the words must stay in the enum's order, and a
  // further status needs a word here too.
  const char* status[] = {"ok", "fail", "info"};
  std::string out = c.id + " " + status[int(c.status)] + ": " + c.title;
  if (c.detail) out += " / " + *c.detail;
  if (c.icon) out += " [" + *c.icon + "]";
  if (c.fix) out += " {" + c.fix->title + "}";
  return out;
}

// Runs the checks afresh on each call, so a result shows the film as it is then. Order is kept
// because tests pick lines by index: notes, questions, outside, then length if there is one, then
// scenes.
std::vector<std::string> checkLines(FilmModel& film) {
  std::vector<std::string> out;
  for (const auto& c : Locks::lockChecks(film)) out.push_back(checkLine(c));
  return out;
}

ReviewComment lockNote(const std::string& id, std::optional<int64_t> number, NoteState state,
                       std::optional<std::string> role = std::nullopt,
                       std::optional<std::string> person = std::nullopt) {
  ReviewComment n;
  n.id = id;
  n.text = "Tighter";
  n.number = number;
  n.noteState = state;
  n.authorRole = role;
  // With no role given the comparison is false, so only notes from outside get an outside state.
  if (role == "outside") n.outsideState = "accepted";
  if (person) n.person = Person{*person, std::nullopt};
  return n;
}

// A preview whose main edit is one clip of `seconds`.
void cutOf(FilmModel& film, double seconds) {
  // The clip starts at 0 and its range begins at 0, so the edit runs for exactly the seconds
  // passed in.
  Project project;
  project.sequences = {Sequence(
      "sequence-1", "Main edit", 1920, 1080, FrameRate(24, 1),
      {Clip("c", "a", "A", ClipKind::video, 0, MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, seconds), 1)})};
  film.state().setProject(project);
}

TEST(LockChecks, ANewFilmPassesEveryCheck) {
  AppPlaces places;
  FilmModel film;
  // Four lines, not five: without a brief there is no length check. Empty counts pass, as 0 of 0
  // notes accepted.
  EXPECT_EQ(checkLines(film),
            (std::vector<std::string>{"notes ok: 0 of 0 notes accepted", "questions ok: No open questions",
                                      "outside ok: No outside notes waiting", "scenes ok: Every scene is locked"}));
  EXPECT_EQ(Locks::lockHelp(film), "Lock picture (↩)");
  EXPECT_EQ(Locks::sheetCutName(film), "this cut");
}

TEST(LockChecks, TheLengthAgainstTheBrief) {
  AppPlaces places;
  struct Case {
    double seconds;
    std::string want;
  };
  // Both sides of each edge for a brief of 60 to 90 seconds: 60 is still inside and 59 too short,
  // 88 is inside while 89 and 90 are near the top, and 91 is too long. No length gives a fail.
  for (const Case& c : std::vector<Case>{
           {88, "length ok: 1:28, inside your brief / Brief asks for 1:00–1:30"},
           {89, "length info: 1:29 is near the top of your brief (1:00–1:30) [info]"},
           {90, "length info: 1:30 is near the top of your brief (1:00–1:30) [info]"},
           {60, "length ok: 1:00, inside your brief / Brief asks for 1:00–1:30"},
           {91, "length info: 1:31 is longer than your brief (1:00–1:30) / A warning, not a blocker [info]"},
           {59, "length info: 0:59 is shorter than your brief (1:00–1:30) / A warning, not a blocker [info]"}}) {
    SCOPED_TRACE(c.seconds);
    FilmModel film;
    Brief brief;
    brief.lengthMin = 60;
    brief.lengthMax = 90;
    film.state().setBrief(brief);
    cutOf(film, c.seconds);
    const auto got = checkLines(film);
    ASSERT_EQ(got.size(), 5u);
    // With a brief and a cut, length takes index 3 and the scenes check moves to 4.
    EXPECT_EQ(got[3], c.want);
  }
  // One bound alone, or no length, leaves the check out.
  FilmModel film;
  Brief brief;
  brief.lengthMin = 60;
  film.state().setBrief(brief);
  cutOf(film, 70);
  EXPECT_EQ(checkLines(film).size(), 4u);
}

TEST(LockChecks, NotesOutsidePeopleAndScenes) {
  AppPlaces places;
  FilmModel film;
  film.state().setNotes(
      {lockNote("n1", 7, NoteState::turnedOver), lockNote("n2", std::nullopt, NoteState::turnedOver)});
  Dailies dailies;
  DailiesScene kitchen;
  kitchen.id = "scene-4";
  kitchen.number = 4;
  kitchen.title = "Kitchen";
  // Copied from the kitchen and then changed, so the two differ only in id, number, title and
  // lock.
  DailiesScene hall = kitchen;
  hall.id = "scene-2";
  hall.number = 2;
  hall.title = "Hall";
  hall.locked = true;
  dailies.scenes = {kitchen, hall};
  film.state().setDailies(dailies);
  auto got = checkLines(film);
  // Both notes count as open, but the detail can name only the one with a number.
  EXPECT_EQ(got[0], "notes fail: 2 notes still open / Notes 7 {Open the Cut}");
  EXPECT_EQ(got[3], "scenes info: 1 scene still open / 4 Kitchen will lock with the picture [lock.fill]");
  EXPECT_NE(Locks::lockHelp(film), "Lock picture (↩)");

  // Its fix closes the sheet and leads to the cut room's notes.
  film.state().setSheet(ActiveSheet::lockPicture);
  // Starts on another tab, so the later check proves that the fix itself switched to the notes
  // sheet.
  film.writing().setNotesTab(NotesTab::questions);
  // The turned-over notes must still be in the film here, since only a check with a fix has an
  // action to run.
  Locks::lockChecks(film)[0].fix->action();
  EXPECT_FALSE(film.sheet());
  EXPECT_EQ(film.room(), Room::cut);
  EXPECT_EQ(film.writing().notesTab(), NotesTab::sheet);

  // Handed-over notes all accepted, and outside people by their first names.
  FilmModel done;
  std::vector<ReviewComment> notes;
  for (int i = 1; i <= 12; ++i) notes.push_back(lockNote("a" + std::to_string(i), i, NoteState::accepted));
  // Four notes give three names: the two Anas merge into one, the stray spaces around Bo are
  // dropped, and Cleo has no surname to cut.
  notes.push_back(lockNote("o1", std::nullopt, NoteState::accepted, "outside", "Ana Ruiz"));
  notes.push_back(lockNote("o2", std::nullopt, NoteState::accepted, "outside", "Ana Lind"));
  notes.push_back(lockNote("o3", std::nullopt, NoteState::accepted, "outside", " Bo  Berg"));
  notes.push_back(lockNote("o4", std::nullopt, NoteState::accepted, "outside", "Cleo"));
  done.state().setNotes(notes);
  got = checkLines(done);
  EXPECT_EQ(got[0].rfind("notes ok: ", 0), 0u) << got[0];
  EXPECT_EQ(got[2], "outside ok: No outside notes waiting / Ana, Bo and Cleo’s notes were accepted or declined");
}

TEST(LockPicturePreview, BlockedChangesNothingElseLocksInMemory) {
  AppPlaces places;
  FilmModel film;
  film.state().setNotes({lockNote("n1", 3, NoteState::turnedOver)});
  film.state().setSheet(ActiveSheet::lockPicture);
  // The open note makes the notes check fail, so the confirm returns with the picture unlocked and
  // the sheet still up.
  Locks::confirmLockPicture(film);
  EXPECT_FALSE(film.directing().pictureLocked);
  EXPECT_TRUE(film.sheet());
  film.state().setNotes({lockNote("n1", 3, NoteState::accepted)});
  Locks::confirmLockPicture(film);
  EXPECT_TRUE(film.directing().pictureLocked);
  EXPECT_FALSE(film.sheet());
}

StripScene strip(const std::string& id, int number, double start, double end, bool passage = false) {
  StripScene s;
  s.id = id;
  s.number = number;
  s.title = "S" + std::to_string(number);
  s.start = start;
  s.end = end;
  s.passage = passage;
  return s;
}

TEST(LockBarRules, TilesByRunningTimeAndThePictureFit) {
  // A scene in two stretches of 10 and 5 s beside a 15 s scene; a passage between.
  const auto split = LockBar::lockable(
      {strip("a", 1, 0, 10), strip("p", 0, 10, 12, true), strip("b", 2, 12, 27), strip("a", 1, 27, 32)});
  // The passage is left out and both stretches of "a" become one tile, which keeps the first
  // start, 0, and adds the times: 10 + 5 = 15.
  ASSERT_EQ(split.scenes.size(), 2u);
  EXPECT_EQ(split.scenes[0].start, 0);
  EXPECT_EQ(split.time.at("a"), 15);
  auto widths = LockBar::tileWidths(split, 303);
  // Equal times of 15 s share 300 of the 303 points; the other 3 belong to neither tile.
  EXPECT_EQ(widths, (std::vector<double>{150, 150}));
  // A half-second scene among ten-minute ones still gets 24 points.
  widths = LockBar::tileWidths(
      LockBar::lockable({strip("a", 1, 0, 600), strip("b", 2, 600, 600.5), strip("c", 3, 600.5, 1200.5)}), 600);
  // By time alone the half second would get about 0.25 of a point out of 600, so this width comes
  // from the minimum.
  EXPECT_EQ(widths[1], 24);
  EXPECT_TRUE(LockBar::lockable({}).scenes.empty());

  // A 16:9 picture in a wide area fills the box's height, 28 points down.
  const auto wide = LockBar::pictureFit(1200, 432, 16.0 / 9);
  EXPECT_DOUBLE_EQ(wide.height, 400);
  EXPECT_DOUBLE_EQ(wide.width, 400 * 16.0 / 9);
  EXPECT_DOUBLE_EQ(wide.y, 28);
  EXPECT_DOUBLE_EQ(wide.x + wide.width / 2, 600);
  // Here the width is the limit: 456 less 104 leaves 352, and 352 × 9 / 16 is 198. In the wide
  // case it was the height, 432 less 32.
  const auto tall = LockBar::pictureFit(456, 1000, 16.0 / 9);
  EXPECT_DOUBLE_EQ(tall.width, 352);
  EXPECT_DOUBLE_EQ(tall.height, 198);
}

TEST(LockBarRules, PreviewLocksInMemoryAndTheHelpCounts) {
  AppPlaces places;
  auto announcer = std::make_shared<LockAnnouncer>();
  // The current announcer is shared beyond this test, so the last line clears it again.
  Announcer::setCurrent(announcer);
  FilmModel film;
  EXPECT_EQ(LockBar::help(film),
            "0 of 0 locked. Lock a scene when its cut is right; the editor won’t recut it. Color and sound stay open.");
  Dailies dailies;
  DailiesScene kitchen;
  kitchen.id = "scene-4";
  kitchen.number = 4;
  kitchen.title = "Kitchen";
  kitchen.locked = true;
  dailies.scenes = {kitchen};
  film.state().setDailies(dailies);
  // The id ties the tile to the film's scene. The tile's own lock flag is never set here, yet the
  // tooltip offers to unlock, because the film's dailies decide.
  StripScene tile = strip("scene-4", 4, 0, 5);
  tile.title = "Kitchen";
  EXPECT_EQ(LockBar::tileTooltip(film, tile), "Unlock 4 Kitchen");
  // On a locked scene the control only asks: the scene stays locked until confirmUnlock, and only
  // that step is announced.
  LockBar::lockControl(film, tile);
  EXPECT_EQ(LockBar::unlockTitle(film), "Unlock 4 Kitchen?");
  EXPECT_TRUE(film.dailies().scenes[0].locked);
  LockBar::confirmUnlock(film);
  EXPECT_FALSE(film.dailies().scenes[0].locked);
  EXPECT_FALSE(film.changes().unlockSceneID());
  EXPECT_EQ(LockBar::tileTooltip(film, tile), "Lock 4 Kitchen (Ctrl+L)");
  EXPECT_EQ(announcer->said, std::vector<std::string>{"Kitchen unlocked"});
  // A strip scene the film lacks follows the strip and names "this scene".
  StripScene stranger = strip("scene-x", 9, 0, 1);
  stranger.locked = true;
  EXPECT_TRUE(LockBar::isLocked(film, stranger));
  film.changes().setUnlockSceneID("scene-x");
  EXPECT_EQ(LockBar::unlockTitle(film), "Unlock this scene?");
  Announcer::setCurrent(nullptr);
}

// A real film of five scenes, one take and one clip each, in scene order.
class LockFilmTest : public DirectingFixture {
protected:
  AppPlaces places;
  // Declared before the film, which is handed a pointer to it, so it also outlives the film on
  // destruction.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  // Scene ids in order, so scene number n is at index n - 1.
  std::vector<std::string> scenes;
  std::shared_ptr<LockAnnouncer> announcer = std::make_shared<LockAnnouncer>();

  void SetUp() override {
    DirectingFixture::SetUp();
    store->update(store->revision(), "scenes", "scenes", "Five scenes", [&](Project& p) {
      p.sequences[0].clips.clear();
      for (int i = 1; i <= 5; ++i) {
        // A copy of the fixture's first asset under a new id; the fixture must supply at least
        // one. Clip i starts at 10 × (i - 1) seconds, so the fifth starts at 40.
        MediaAsset take = p.assets[0];
        take.id = "take-" + std::to_string(i);
        p.assets.push_back(take);
        p.sequences[0].clips.push_back(Clip("clip-" + std::to_string(i), take.id, take.name, ClipKind::video, 0,
                                            sec(10 * (i - 1)), MediaRange(sec(0), sec(10)), 1));
      }
    });
    // Runs after the update because the takes it assigns to scenes are created there.
    for (int i = 1; i <= 5; ++i) {
      scenes.push_back(store->dailies().addScene("Scene " + std::to_string(i)).id);
      store->dailies().setTakeScene("take-" + std::to_string(i), scenes.back());
    }
    Announcer::setCurrent(announcer);
    // Opened once the store is filled, so the model loads all five scenes from the start.
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  void TearDown() override {
    // The film goes first, while the announcer and the fixture's store it was built on are still
    // in place.
    film.reset();
    Announcer::setCurrent(nullptr);
    DirectingFixture::TearDown();
  }
  StripScene tile(int number) {
    for (const auto& s : film->queries().stripScenes())
      if (s.id == scenes[number - 1]) return s;
    // Marks the test failed but does not stop it; the caller carries on with an empty tile.
    ADD_FAILURE() << "no tile for scene " << number;
    return {};
  }
  // Reads the stored dailies, not the model, so a lock held only in memory would not show. The
  // numbers come joined by commas with a newline at the end.
  std::string lockedScenes() {
    return cli(
        "SELECT group_concat(json_extract(value, '$.number'), ',') FROM directing, "
        "json_each(json_extract(payload, '$.scenes')) WHERE directing.key = 'dailies' AND "
        "json_extract(value, '$.locked') = 1;");
  }
};

TEST_F(LockFilmTest, ShiftClickLocksTheOpenScenesFromTheAnchor) {
  ASSERT_EQ(film->queries().stripScenes().size(), 5u);
  // Scene 3 is locked beforehand to put an already locked scene inside the range. Its undo step
  // and announcement are then cleared so the counts below cover only the clicks.
  film->director().lockScene(scenes[2], true);
  undo.removeAll();
  announcer->said.clear();
  LockBar::select(*film, tile(2), false);
  EXPECT_EQ(film->changes().lockAnchorID(), scenes[1]);
  // Remembers the last event so the query below sees only what the shift-click wrote.
  const int64_t since = lastEvent();
  LockBar::select(*film, tile(5), true);
  EXPECT_EQ(lockedScenes(), "2,3,4,5\n");
  EXPECT_EQ(cli("SELECT summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;"),
            "Locked a scene\nLocked a scene\nLocked a scene\n");
  // Scenes 2, 4 and 5 each get their own event, undo step and announcement; scene 3 is skipped.
  EXPECT_EQ(undo.undoCount(), 3);
  EXPECT_EQ(announcer->said, (std::vector<std::string>{"Scene 2 locked", "Scene 4 locked", "Scene 5 locked"}));
  EXPECT_EQ(film->changes().lockSceneID(), scenes[4]);
  // The anchor stays on scene 2 while the selection and the playhead move to scene 5.
  EXPECT_EQ(film->changes().lockAnchorID(), scenes[1]);
  EXPECT_DOUBLE_EQ(film->playback().position(), 40);
}

TEST_F(LockFilmTest, ConfirmLockPictureWaitsForOpenNotesThenLocksEveryScene) {
  const ReviewComment open = note("Tighter");
  film->refresh(true);
  film->state().setSheet(ActiveSheet::lockPicture);
  // Comparing the whole store before and after shows that a blocked confirm writes nothing at all.
  const std::string before = everything();
  Locks::confirmLockPicture(*film);
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(film->sheet(), std::optional(ActiveSheet::lockPicture));

  // A dropped note no longer blocks, just like an accepted one. It is rewritten in the store, so
  // the film must refresh before it can see the change.
  rewriteNote(open.id, [](ReviewComment& n) { n.noteState = NoteState::dropped; });
  film->refresh(true);
  Locks::confirmLockPicture(*film);
  EXPECT_EQ(cli("SELECT json_extract(payload, '$.pictureLocked') FROM directing WHERE key = 'state';"), "1\n");
  EXPECT_EQ(lockedScenes(), "1,2,3,4,5\n");
  EXPECT_FALSE(film->sheet());
  EXPECT_EQ(film->room(), Room::finish);
}

}  // namespace
}  // namespace korvessan
