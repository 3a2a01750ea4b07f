/*
 * Checks how a new film's title, brief and dropped footage are held in a draft and how they reach
 * the film's store. makeFilm creates a store on disk, a FilmModel opens it, and
 * OnboardingSession::of gives the draft that belongs to that model. Added footage stays pending
 * until the film has a complete saved brief; continueBrief then names the film, saves the brief
 * and lets the footage go on to import. Imports and delayed drops finish later, so the tests spin
 * until a condition holds. Several results are read back from disk, so they don't rest on the
 * model alone.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/models/UndoManager.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Generates a real video of one second, 64 by 48 at 25 frames a second, so 25 frames and no sound.
// Small size and the fastest preset keep it quick. A failed ASSERT here returns from this helper
// only, and the calling test continues.
void makeClip(const fs::path& file) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=64x48:r=25:d=1",
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

class OnboardingSessionTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;

  // Only the logline and the feeling are written when briefSaved is true, and that is enough for
  // footage to be let in. The local store handle is gone by the time the path is returned, so each
  // test opens the film itself.
  fs::path makeFilm(const std::string& name, bool briefSaved) {
    fs::path folder = temp / (name + ".korvessan");
    auto store = ProjectStore::create(folder, name);
    if (briefSaved) {
      Brief brief;
      brief.logline = "A keeper lights the lamp.";
      brief.feeling = "Quiet";
      store->brief().saveBrief(brief, LibraryFolders::stylesFolder());
    }
    return folder;
  }
};

// Shows where a draft starts and how long it lasts: it's shared by all calls for one model and
// ends with that model.
TEST_F(OnboardingSessionTest, OneDraftPerFilmModelStartingFromWhatWasSaved) {
  struct Case {
    std::string name;
    std::string title;
  };
  // A placeholder name like "Untitled film 3" must leave the title empty for the user to fill in,
  // while a real name is carried over.
  for (const Case& c : {Case{"Untitled film 3", ""}, Case{"Lighthouse", "Lighthouse"}}) {
    SCOPED_TRACE(c.name);
    FilmModel film(makeFilm(c.name, true));
    OnboardingSession& session = OnboardingSession::of(film);
    EXPECT_EQ(session.title(), c.title);
    EXPECT_EQ(session.brief().logline, "A keeper lights the lamp.");
    EXPECT_EQ(session.owner(), &film);
    session.setTitle("Draft");
    // Compares addresses, so a second session that merely held equal values would fail.
    EXPECT_EQ(&OnboardingSession::of(film), &session);
    EXPECT_EQ(OnboardingSession::of(film).title(), "Draft");
  }
  FilmModel preview;
  EXPECT_EQ(OnboardingSession::of(preview).title(), "Film");
  // A second model of the same film starts a fresh draft.
  fs::path folder = makeFilm("Harbour", false);
  auto first = std::make_unique<FilmModel>(folder);
  OnboardingSession::of(*first).setTitle("Changed");
  // The first model has to be gone before the folder is opened again. Its title "Changed" was set
  // only in the draft, so the second model must start from the stored name.
  first.reset();
  FilmModel second(folder);
  EXPECT_EQ(OnboardingSession::of(second).title(), "Harbour");
  EXPECT_FALSE(OnboardingSession::of(second).canContinue());
}

// Completeness is judged by the brief the film has saved, so each way of bringing footage in must
// leave it pending here.
TEST_F(OnboardingSessionTest, FootageWaitsUntilTheSavedBriefIsComplete) {
  FilmModel film(makeFilm("Untitled film", false));
  OnboardingSession& session = OnboardingSession::of(film);
  fs::path a = temp / "a.mov", b = temp / "b.mov";
  FootagePlace one;
  one.scene = 1;
  one.folder = "Scene 1";
  FootagePlace two = one;
  two.scene = 2;
  two.folder = "Scene 2";
  session.add({a, b}, {{a.string(), one}}, false);
  // The same two files come again in the other order with a new place for a. The pending list
  // keeps its first order without duplicates, and the newer place replaces the old one, giving
  // scene 2.
  session.add({b, a}, {{a.string(), two}}, false);
  EXPECT_EQ(session.pending(), (std::vector<fs::path>{a, b}));
  EXPECT_EQ(session.pendingPlaces().at(a.string()).scene, 2);
  // The draft brief plays no part: only what the film saved.
  Brief draft;
  draft.logline = "x";
  draft.feeling = "y";
  session.setBrief(draft);
  // Asking for the import outright is refused too: both files stay and nothing starts.
  session.importPending();
  EXPECT_EQ(session.pending().size(), 2u);
  EXPECT_EQ(film.imports().importingFootage(), 0);

  // A drop on the window while onboarding waits with the session.
  fs::path c = temp / "c.mov";
  film.imports().bring(FootageFiles::route({c}));
  EXPECT_EQ(session.pending(), (std::vector<fs::path>{a, b, c}));
  EXPECT_TRUE(session.waiting());
  // The end of the wait is when footage would go in, so the count is checked again afterwards: all
  // three files must still be there.
  ASSERT_TRUE(spinUntil([&] { return !session.waiting(); }));
  EXPECT_EQ(session.pending().size(), 3u);
  EXPECT_EQ(film.imports().importingFootage(), 0);
}

// With true as the last argument, add() leaves the session waiting for more pieces, and the two
// drops must end up in a single import.
TEST_F(OnboardingSessionTest, DropsInPiecesComeInAsOneImportInDropOrder) {
  FilmModel film(makeFilm("Untitled film", true));
  // The names sort the opposite way to the drop order, so sorting by name would be caught.
  fs::path a = temp / "b-first.mov", b = temp / "a-second.mov";
  makeClip(a);
  makeClip(b);
  OnboardingSession& session = OnboardingSession::of(film);
  session.add({a}, {}, true);
  session.add({b}, {}, true);
  EXPECT_TRUE(session.waiting());
  EXPECT_EQ(film.imports().importingFootage(), 0);
  ASSERT_TRUE(spinUntil([&] { return session.pending().empty(); }));
  EXPECT_FALSE(session.waiting());
  // Both files are counted as soon as the pending list is empty, which shows that they went in
  // together.
  EXPECT_EQ(film.imports().importingFootage(), 2);
  EXPECT_EQ(film.imports().incomingFootage(), (std::vector<std::string>{a.string(), b.string()}));
  ASSERT_TRUE(spinUntil([&] { return film.imports().importingFootage() == 0; }));
  EXPECT_EQ(film.error(), std::nullopt);
  ASSERT_TRUE(film.project());
  // Has to stop on a wrong count, as the lines below index both assets.
  ASSERT_EQ(film.project()->assets.size(), 2u);
  // Only the file name is compared, so the check doesn't depend on the folder the asset ends up
  // in.
  EXPECT_EQ(fs::path(film.project()->assets[0].path).filename(), "b-first.mov");
  EXPECT_EQ(fs::path(film.project()->assets[1].path).filename(), "a-second.mov");
}

// The brief step's "Continue": what is missing is marked and nothing is
// saved; once all three say something the film is named, the brief saved and
// the footage that waited for it imported.
TEST_F(OnboardingSessionTest, ContinuingNamesTheFilmSavesTheBriefAndBringsInWhatWaited) {
  fs::path folder = makeFilm("Untitled film", false);
  // Declared before the film, so it's destroyed after it and outlives the model that points to it.
  UndoManager undo;
  FilmModel film(folder);
  film.setUndoManager(&undo);
  OnboardingSession& session = OnboardingSession::of(film);
  fs::path clip = temp / "take1.mov";
  makeClip(clip);
  session.add({clip}, {}, false);
  ASSERT_EQ(session.pending().size(), 1u) << "the saved brief is empty";

  // Spaces, a line break and a tab must count as no title.
  session.setTitle(" \n\t ");
  Brief draft;
  draft.logline = "A keeper lights the lamp.";
  draft.feeling = "Quiet";
  session.setBrief(draft);
  session.continueBrief();
  EXPECT_EQ(session.missing(), (std::set<OnboardingSession::Field>{OnboardingSession::Field::title}));
  EXPECT_EQ(film.project()->name, "Untitled film");
  EXPECT_TRUE(film.brief().logline.empty()) << "nothing saved";
  EXPECT_FALSE(undo.canUndo());

  draft.feeling = "";
  session.setTitle("Lighthouse");
  session.setBrief(draft);
  session.continueBrief();
  // The set is worked out anew on each attempt: the title, now filled in, has left it.
  EXPECT_EQ(session.missing(), (std::set<OnboardingSession::Field>{OnboardingSession::Field::feeling}));

  draft.feeling = "Quiet";
  session.setBrief(draft);
  session.continueBrief();
  EXPECT_TRUE(session.missing().empty());
  EXPECT_TRUE(session.pending().empty());
  EXPECT_EQ(film.project()->name, "Lighthouse");
  EXPECT_EQ(film.brief().logline, "A keeper lights the lamp.");
  EXPECT_EQ(undo.undoName(), "Rename Film");
  // An import count of zero also holds before an import has begun, so the test waits for an asset
  // as well.
  ASSERT_TRUE(spinUntil([&] { return film.imports().importingFootage() == 0 && !film.project()->assets.empty(); }));
  EXPECT_EQ(film.error(), std::nullopt);

  // What the store holds, read by another program.
  ChildLaunch how;
  how.program = "sqlite3";
  how.arguments = {(folder / "project.sqlite").string(),
                   "SELECT summary FROM revisions WHERE summary LIKE 'Named the film%'"};
  ChildRun read = ChildProcesses::run(how);
  ASSERT_EQ(read.termination.status, 0) << read.errors;
  // The exact output means one matching revision: the two refused attempts left none.
  EXPECT_EQ(read.output, "Named the film Lighthouse\n");
}

// A folder dropped on a new film waits for the brief; "Continue" names the
// film, stores the brief and files the clip under the scene its folder gives.
TEST_F(OnboardingSessionTest, ADroppedShootFolderComesInUnderItsSceneOnceTheBriefIsStored) {
  fs::path folder = makeFilm("Untitled film", false);
  fs::path shoot = temp / "Shoot";
  // The scene number comes from the folder name "Scene 3 Dock", with the clip one level further
  // down in "B".
  fs::create_directories(shoot / "Scene 3 Dock" / "B");
  makeClip(shoot / "Scene 3 Dock" / "B" / "take1.mov");
  UndoManager undo;
  FilmModel film(folder);
  film.setUndoManager(&undo);
  OnboardingSession& session = OnboardingSession::of(film);
  const FootageFiles::Expanded dropped = FootageFiles::expand({shoot});
  ASSERT_EQ(dropped.footage.size(), 1u);
  // The places found by expand() have to be handed over with the files, as they carry the scene
  // that the folders gave.
  session.add(dropped.footage, dropped.places, false);
  ASSERT_EQ(session.pending().size(), 1u);

  session.setTitle("Harbour");
  Brief draft;
  draft.logline = "A ferry leaves at dawn.";
  draft.feeling = "Tired, then proud.";
  session.setBrief(draft);
  session.continueBrief();
  ASSERT_TRUE(spinUntil([&] { return film.imports().importingFootage() == 0 && !film.project()->assets.empty(); }));
  EXPECT_EQ(film.error(), std::nullopt);
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. The output ends
  // with a line break, which is why the expected texts do too.
  auto sql = [&](const std::string& query) {
    ChildLaunch how;
    how.program = "sqlite3";
    how.arguments = {(folder / "project.sqlite").string(), query};
    ChildRun read = ChildProcesses::run(how);
    EXPECT_EQ(read.termination.status, 0) << read.errors;
    return read.output;
  };
  EXPECT_EQ(sql("SELECT summary FROM revisions WHERE summary LIKE 'Named the film%'"), "Named the film Harbour\n");
  // The film was made without a brief, so the single event comes from continueBrief().
  EXPECT_EQ(sql("SELECT COUNT(*) FROM events WHERE kind = 'brief.updated'"), "1\n");
  EXPECT_EQ(ProjectStore(folder).brief().brief().feeling, "Tired, then proud.");
  // The scene may turn up later than the asset, so it gets a wait of its own.
  ASSERT_TRUE(spinUntil([&] { return !film.dailies().scenes.empty(); }));
  ASSERT_EQ(film.dailies().scenes.size(), 1u);
  EXPECT_EQ(film.dailies().scenes[0].number, 3);

  ASSERT_EQ(undo.undoName(), "Rename Film");
  undo.undo();
  // Undo has to reach both the model and the store, so the name is read from each.
  EXPECT_EQ(film.project()->name, "Untitled film");
  EXPECT_EQ(ProjectStore(folder).read().name, "Untitled film");
}

TEST_F(OnboardingSessionTest, RenamingTrimsTheNameAndUndoesToTheOneBefore) {
  UndoManager undo;
  FilmModel film(makeFilm("Harbour", false));
  film.setUndoManager(&undo);
  // Refusals are seen through the undo manager: if a rename had been recorded there would be
  // something to undo. A blank name is refused in the same way.
  film.director().renameFilm("  Harbour \n");
  EXPECT_FALSE(undo.canUndo()) << "the same name, trimmed, changes nothing";
  film.director().renameFilm("   ");
  EXPECT_FALSE(undo.canUndo());

  film.director().renameFilm("  Night Harbour ");
  EXPECT_EQ(film.project()->name, "Night Harbour");
  undo.undo();
  EXPECT_EQ(film.project()->name, "Harbour");
  // Opens the film's folder through a new store, so the restored name is read from disk and not
  // from the model's copy.
  ProjectStore reopened(film.runtime()->store().url());
  EXPECT_EQ(reopened.read().name, "Harbour");
}

}  // namespace
}  // namespace korvessan
