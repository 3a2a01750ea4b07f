// Trashing films through the real trash mover, and showing footage through a
// stand-in file manager on a private session bus.

#include "app/FileManagerBus.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/rooms/films/FilmsTestSupport.hpp"
#include "app/rooms/films/FilmsViewModel.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/Trash.hpp"

#include "app/models/FilmModel.hpp"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QStringList>

#include <sys/stat.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// Runs the Qt event loop until `done` holds or ten seconds have passed. A timeout is not a test
// failure here: the last call to `done` is returned, so callers assert on it. `done` runs many
// times and should only look, not change anything.
template <class Done>
bool runUntil(Done done) {
  QDeadlineTimer deadline(10'000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

// A file that can't be opened gives an empty string rather than an exception, so a missing file
// shows up as a failed comparison in the caller.
std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Member order matters. `data` needs `places.root`, and the environment is redirected before `app`
// and `screen` are built. Destruction runs the other way, so both are gone before the environment
// and folders are.
class FilmsActionsTest : public ::testing::Test {
protected:
  AppPlaces places;
  // The home trash lives in `$XDG_DATA_HOME/Trash`, so this keeps trashed films under the test's
  // own root, where the cases look for them.
  ScopedEnv data{"XDG_DATA_HOME", (places.root / "data").string()};
  FakePlatform platform;
  AppModel app{platform, {"korvessan-app"}};
  FilmsViewModel screen;

  void SetUp() override { screen.setApp(&app); }

  // Matches the exact path string against the app's current list, so a newly registered film needs
  // `app.reloadFilms()` first. A miss records a failure but doesn't stop the test, which carries
  // on with an empty summary.
  FilmSummary listed(const std::string& path) {
    for (const auto& f : app.summaries())
      if (f.path == path) return f;
    ADD_FAILURE() << "not listed: " << path;
    return {};
  }
  // The open film's own name, "" with none open.
  std::string openName() { return app.film() && app.film()->project() ? app.film()->project()->name : ""; }
  // Reads the library database directly instead of asking the app, so it shows what was really
  // stored: one name per line, sorted, each ending in a newline.
  std::string libraryRows() {
    return sqliteShell((places.root / "projects.sqlite").string(), "SELECT name FROM projects ORDER BY name;");
  }
};

TEST_F(FilmsActionsTest, TrashMovesTheFolderForgetsTheFilmAndItsCache) {
  // A second film that stays put, so the checks can tell removing one row from emptying the
  // library.
  FilmMaker kept(places.root / "Kept.korvessan", "Kept");
  kept.registered().close();
  FilmMaker film(places.root / "Night Shoot.korvessan", "Night Shoot");
  film.registered().close();
  // Read while the folder is still in place. The cache folder is named by this ID, not by the
  // film's path.
  const auto projectID = ProjectLibrary::projectID(film.path());
  ASSERT_TRUE(projectID);
  const fs::path cache = KorvessanPaths::caches() / *projectID;
  fs::create_directories(cache / "Audio");
  std::ofstream(cache / "Audio" / "a.caf") << "sound";
  app.reloadFilms();
  EXPECT_EQ(libraryRows(), "Kept\nNight Shoot\n");
  // Makes the film the one to reopen, so the empty `lastFilm()` checked at the end is a result of
  // trashing it.
  AppPreferences::set(AppPreferences::Key::lastFilm, film.path());

  screen.trashing = listed(film.path());
  screen.trash(*screen.trashing);
  // Cleared before `trash` returns, while the outcome of the move is waited for below.
  EXPECT_FALSE(screen.trashing);
  // Waits for both the folder to leave and the list to shrink to "Kept", since the one doesn't
  // imply the other has happened yet.
  ASSERT_TRUE(runUntil([&] { return !fs::exists(film.path()) && app.films().size() == 1; }))
      << app.error().value_or("") << " " << fs::exists(film.path()) << " " << app.films().size();

  const fs::path trash = places.root / "data" / "Trash";
  EXPECT_TRUE(fs::exists(trash / "files" / "Night Shoot.korvessan" / "project.sqlite"));
  // The trash info file stores the path percent-encoded. Including the newline in the search makes
  // sure the value ends there and isn't just the start of a longer path.
  EXPECT_NE(readAll(trash / "info" / "Night Shoot.korvessan.trashinfo")
                .find("Path=" + Trash::percentEncoded(film.path()) + "\n"),
            std::string::npos);
  EXPECT_EQ(libraryRows(), "Kept\n");
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(AppPreferences::trashedFilms(), std::vector<std::string>{film.path()});
  // The next launch reopens nothing made at that path later.
  EXPECT_EQ(AppModel::lastFilm(), "");
  EXPECT_EQ(app.summaries().size(), 1u);
  EXPECT_FALSE(app.error());
}

TEST_F(FilmsActionsTest, ARefusedTrashLeavesEverythingAndSaysSo) {
  FilmMaker film(places.root / "Night Shoot.korvessan", "Night Shoot");
  film.registered().close();
  const auto projectID = ProjectLibrary::projectID(film.path());
  const fs::path cache = KorvessanPaths::caches() / *projectID;
  fs::create_directories(cache);
  // The home trash can't be made: a file stands where its folder would be.
  fs::create_directories(places.root / "data");
  // With a plain file at this path, nothing can be created beneath it, and the system's reason is
  // the "Not a directory" expected in the message.
  std::ofstream(places.root / "data" / "Trash") << "not a folder";
  app.reloadFilms();

  // The trash's own words for why, not a sentence of the screen's.
  screen.trash(listed(film.path()));
  ASSERT_TRUE(runUntil([&] { return app.error().has_value(); }));
  EXPECT_EQ(*app.error(), "“Night Shoot.korvessan” couldn’t be moved to the Trash: Not a directory.");
  EXPECT_TRUE(fs::exists(fs::path(film.path()) / "project.sqlite"));
  // The film is still in use after a failed move, so its cache, library row and listing must all
  // survive.
  EXPECT_TRUE(fs::exists(cache));
  EXPECT_EQ(libraryRows(), "Night Shoot\n");
  EXPECT_TRUE(AppPreferences::trashedFilms().empty());
  EXPECT_EQ(app.summaries().size(), 1u);

  // A folder gone since the screen listed it says so.
  fs::remove(places.root / "data" / "Trash");
  // Without clearing the first error, the wait below would end at once on the old message.
  app.setError(std::nullopt);
  // Taken before the rename so that it holds a path that no longer exists when it reaches `trash`.
  const FilmSummary gone = listed(film.path());
  fs::rename(film.path(), places.root / "Elsewhere.korvessan");
  screen.trash(gone);
  ASSERT_TRUE(runUntil([&] { return app.error().has_value(); }));
  EXPECT_EQ(*app.error(), "“Night Shoot.korvessan” couldn’t be moved to the Trash: No such file or directory.");
  EXPECT_TRUE(AppPreferences::trashedFilms().empty());
}

// The suite's own session bus, with a file manager served on it when a case asks.
class ShowFootageTest : public FilmsActionsTest {
protected:
  // Runs once, before any fixture of the suite is built, so the address is there for the members
  // below to read.
  static void SetUpTestSuite() { FileManagerBus::start(); }

  const std::string& address = FileManagerBus::address();
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", FileManagerBus::address()};
  FakeFileManager manager;

  // A failed assertion in here leaves only this helper, not the test that called it.
  void serve() { ASSERT_TRUE(FileManagerBus::serve(manager)); }
  // Runs even when a case never served the manager or stopped early, and before `manager` is
  // destroyed.
  void TearDown() override { FileManagerBus::unserve(); }

  // A film whose three takes are named; `present` of them exist on disk.
  FilmSummary filmWithFootage(int present) {
    FilmMaker film(places.root / "Footage.korvessan", "Footage");
    film.assets(3);
    fs::create_directories(places.root / "shoot");
    int64_t at = film.store().revision();
    film.store().update(at, "paths", "p", "Moved", [&](Project& p) {
      for (std::size_t i = 0; i < p.assets.size(); ++i)
        p.assets[i].path = (places.root / "shoot" / ("take " + std::to_string(i + 1) + ".mov")).string();
    });
    // Creates odd-numbered takes: 2 gives "take 1" and "take 3", leaving a gap at "take 2". With
    // three takes named, `present` can usefully be 0, 1 or 2.
    for (int i = 1; i <= present; ++i)
      std::ofstream(places.root / "shoot" / ("take " + std::to_string(i * 2 - 1) + ".mov")) << "x";
    film.registered().close();
    app.reloadFilms();
    // Cards are read in the background, so the film is handed back after waiting for the index to
    // have nothing left to load.
    FilmLibraryIndex::shared().refresh(app.films());
    runUntil([] { return FilmLibraryIndex::shared().loading().empty(); });
    return listed(film.path());
  }
};

TEST_F(ShowFootageTest, OnlyTheFilesStillThereAreShownInOneCall) {
  ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
  serve();
  FilmSummary film = filmWithFootage(2);
  screen.showFootage(film);
  ASSERT_TRUE(runUntil([&] { return !manager.shown.empty(); }));
  // Each entry is one call's list of files, so a size of one means both takes arrived together.
  ASSERT_EQ(manager.shown.size(), 1u);
  const QString shoot = QUrl::fromLocalFile(QString::fromStdString((places.root / "shoot").string())).toString();
  EXPECT_EQ(manager.shown[0], (QStringList{shoot + "/take%201.mov", shoot + "/take%203.mov"}));
  EXPECT_FALSE(app.error());
}

TEST_F(ShowFootageTest, FootageThatMovedAwaySaysSoAndANoManagerOpensTheFolder) {
  ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
  FilmSummary film = filmWithFootage(0);
  screen.showFootage(film);
  // Checked without running the event loop: the error is already set when `showFootage` returns.
  EXPECT_EQ(app.error(), "This film's footage isn't where it was.");

  // No file manager on the bus: xdg-open (a stand-in here) gets the folder.
  app.setError(std::nullopt);
  // One take back on disk is enough for the same summary to get past the missing-footage message.
  std::ofstream(places.root / "shoot" / "take 1.mov") << "x";
  fs::create_directories(places.root / "bin");
  const fs::path opener = places.root / "bin" / "xdg-open";
  const fs::path opened = places.root / "opened.txt";
  // The script writes its arguments to a ".part" file and then renames it, so once `opened` exists
  // its text is complete.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened.string() << ".part' && mv '"
                        << opened.string() << ".part' '" << opened.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  ScopedEnv path("PATH", (places.root / "bin").string() + ":" + std::getenv("PATH"));
  screen.showFootage(film);
  ASSERT_TRUE(runUntil([&] { return fs::exists(opened); }));
  // One line means one argument: the folder, not the take inside it.
  EXPECT_EQ(readAll(opened), (places.root / "shoot").string() + "\n");
  EXPECT_FALSE(app.error());
}

TEST_F(FilmsActionsTest, DropsOpenAFilmStartOneFromFootageOrDoNothing) {
  FilmMaker old(places.root / "Old.korvessan", "Old");
  old.close();
  FilmMaker other(places.root / "Other.korvessan", "Other");
  other.close();
  fs::create_directories(places.root / "drop" / "Card" / "A001");
  // "b.mov" is written before "a.mov" so that a sorted result can't come from creation order. The
  // hidden clip and the script in "Card" must not end up among the waiting clips.
  for (const char* file : {"clip.mov", "still.jpg", "Pilot.fountain", "notes.md", "Card/A001/b.mov", "Card/A001/a.mov",
                           "Card/.hidden.mov", "Card/inside.fountain"})
    std::ofstream(places.root / "drop" / file) << "x";
  fs::create_directories(places.root / "drop" / "Pictures");
  std::ofstream(places.root / "drop" / "Pictures" / "a.png") << "x";
  std::ofstream(places.root / "drop" / "Pictures" / "b.fountain") << "x";
  auto in = [&](const std::string& name) { return places.root / "drop" / name; };
  const fs::path untitled = AppModel::libraryFolder() / "Untitled film.korvessan";

  struct Case {
    const char* name;
    std::vector<fs::path> urls;
    std::string opened;  // the open film's title after the drop, "" for none
    std::vector<std::string> waiting;
    bool failed;
  };
  // The order of cases counts, because films made by earlier ones stay in the library: the first
  // footage drop takes "Untitled film", so the folder drop gets "Untitled film 2".
  const std::vector<Case> cases = {
      {"stills alone", {in("still.jpg")}, "", {}, false},
      {"a folder of a script and pictures", {in("Pictures")}, "", {}, false},
      {"nothing", {}, "", {}, false},
      // The first script, asked script or story ("Story", the fake's answer).
      {"scripts alone", {in("Pilot.fountain"), in("notes.md")}, "Pilot", {}, false},
      {"the first film package wins", {in("clip.mov"), old.path(), other.path()}, "Old", {}, false},
      {"footage over scripts", {in("Pilot.fountain"), in("clip.mov")}, "Untitled film", {"clip.mov"}, false},
      {"a folder's clips by name", {in("Card")}, "Untitled film 2", {"a.mov", "b.mov"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.setError(std::nullopt);
    // Starts each case with no film open, so an empty name afterwards means the drop itself opened
    // nothing.
    app.closeFilm();
    FilmsViewModel::received(c.urls, app);
    EXPECT_EQ(openName(), c.opened);
    EXPECT_EQ(app.error().has_value(), c.failed);
    if (c.waiting.empty()) continue;
    ASSERT_TRUE(app.film());
    std::vector<std::string> waiting;
    for (const auto& p : OnboardingSession::of(*app.film()).pending()) waiting.push_back(p.filename().string());
    EXPECT_EQ(waiting, c.waiting);
  }
  EXPECT_TRUE(fs::exists(untitled));
  // Exactly two untitled films exist by now, so the drops expected to do nothing left no film
  // behind.
  EXPECT_FALSE(fs::exists(AppModel::libraryFolder() / "Untitled film 3.korvessan"));
  // Only the drop of scripts alone asks. The one mixing a script with footage goes ahead without a
  // question.
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Is “Pilot.fountain” a script or a story?");

  // A folder chosen in the panel is a drop of that folder.
  app.closeFilm();
  platform.chosen = in("Card");
  FilmsViewModel::startFromFolder(app);
  EXPECT_EQ(platform.chooseTitles.back(), "Start from a folder");
  ASSERT_TRUE(app.film());
  EXPECT_EQ(openName(), "Untitled film 3");
  EXPECT_EQ(OnboardingSession::of(*app.film()).pending().size(), 2u);
}

TEST_F(FilmsActionsTest, DuplicateBriefStartsAFilmWithTheBriefAsItsDraft) {
  FilmMaker source(places.root / "Source.korvessan", "Source");
  source.brief("A night shift", "Tired, warm").assets(1).registered().close();
  // A text dump of the whole source database, compared again at the end to show that duplicating
  // only reads it.
  const std::string before = sqliteShell(source.path() + "/project.sqlite", ".dump");
  app.reloadFilms();
  FilmSummary film = listed(source.path());
  screen.duplicateBrief(film);
  // The brief comes from the film's card in the index, which is why the same call works once the
  // index has been refreshed.
  EXPECT_EQ(app.film(), nullptr);  // no card read yet: nothing
  FilmLibraryIndex::shared().refresh(app.films());
  ASSERT_TRUE(runUntil([] { return FilmLibraryIndex::shared().loading().empty(); }));
  screen.duplicateBrief(film);
  ASSERT_TRUE(app.film());
  EXPECT_EQ(openName(), "Untitled film");
  auto& session = OnboardingSession::of(*app.film());
  EXPECT_EQ(session.brief(), FilmLibraryIndex::shared().card(source.path())->brief);
  EXPECT_EQ(session.brief().logline, "A night shift");
  EXPECT_EQ(session.title(), "");
  // The source has one asset, and it isn't carried over with the brief.
  EXPECT_TRUE(session.pending().empty());
  EXPECT_EQ(sqliteShell(source.path() + "/project.sqlite", ".dump"), before);
}

TEST_F(FilmsActionsTest, AScriptOrStoryChosenStartsAFilmNamedAfterIt) {
  const fs::path notes = places.root / "in" / "Notes.md";
  fs::create_directories(notes.parent_path());
  std::ofstream(notes) << "The keeper climbs.\n\nThe lamp is lit.\n";
  // Cancelled: nothing starts.
  FilmsViewModel::startFromScript(app, ScriptKind::script);
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Start from a script");
  EXPECT_EQ(platform.panels[0].acceptLabel, "Start");
  EXPECT_EQ(app.film(), nullptr);
  platform.chosen = notes;
  // Both passes use the same file. The first film keeps the name "Notes", so the second becomes
  // "Notes 2".
  for (ScriptKind kind : {ScriptKind::script, ScriptKind::story}) {
    SCOPED_TRACE(kind == ScriptKind::story ? "story" : "script");
    FilmsViewModel::startFromScript(app, kind);
    EXPECT_EQ(platform.panels.back().title, kind == ScriptKind::story ? "Start from a story" : "Start from a script");
    ASSERT_TRUE(app.film());
    // The script is brought in after `startFromScript` returns, so the name, script and room are
    // checked once nothing is still on its way.
    ASSERT_TRUE(runUntil([&] { return app.film()->prep().bringing() == 0; }));
    EXPECT_EQ(openName(), kind == ScriptKind::story ? "Notes 2" : "Notes");
    ASSERT_TRUE(app.film()->script());
    EXPECT_EQ(app.film()->prep().scriptKind(), kind);
    EXPECT_EQ(app.film()->room(), Room::script);
  }
}

}  // namespace
