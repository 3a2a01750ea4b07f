#include "app/AppTestSupport.hpp"
#include "app/HeldFilm.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "core/KorvessanError.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class AppModelTest : public ::testing::Test {
protected:
  AppPlaces places;
  FakePlatform platform;

  std::filesystem::path library() const { return places.root / "Videos" / "Korvessan"; }

  std::filesystem::path makeFilm(const std::string& name) {
    auto at = places.root / (name + ".korvessan");
    ProjectStore::create(at, name);
    return at;
  }

  static int logCount(const std::string& text) {
    std::ifstream in(KorvessanLog::file());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(AppModelTest, NewFilmsAreNumberedInFolderAndName) {
  AppModel app(platform, {"korvessan-app"});
  app.newFilm("Untitled film");
  ASSERT_NE(app.film(), nullptr);
  EXPECT_EQ(app.film()->project()->name, "Untitled film");
  EXPECT_EQ(app.filmTitleText().toStdString(), "New film");
  EXPECT_EQ(app.film()->sheet(), ActiveSheet::editorSetup);
  app.newFilm("Untitled film");
  ASSERT_NE(app.film(), nullptr);
  EXPECT_EQ(app.film()->project()->name, "Untitled film 2");
  EXPECT_TRUE(std::filesystem::exists(library() / "Untitled film 2.korvessan"));
  // A number already taken by something else is skipped too.
  std::filesystem::create_directories(library() / "Untitled film 3.korvessan");
  app.newFilm("Untitled film");
  EXPECT_EQ(app.film()->project()->name, "Untitled film 4");
  EXPECT_EQ(AppModel::lastFilm(), (library() / "Untitled film 4.korvessan").string());
  ASSERT_EQ(app.films().size(), 3u);
  EXPECT_EQ(app.films().front().name, "Untitled film 4");
  EXPECT_EQ(platform.recent.back(), library() / "Untitled film 4.korvessan");
}

TEST_F(AppModelTest, NewFilmRefusesNamesThatLeaveTheFolderOrHide) {
  AppModel app(platform, {"korvessan-app"});
  for (const std::string& name : {std::string(""), std::string(".hidden"), std::string("../escape"), std::string("a/b"),
                                  std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    app.setError(std::nullopt);
    app.newFilm(name);
    EXPECT_EQ(app.film(), nullptr);
    ASSERT_TRUE(app.error());
    EXPECT_EQ(*app.error(), "A film’s name can’t be empty, start with a dot or hold a slash.");
  }
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(library(), ec));
  EXPECT_FALSE(std::filesystem::exists(places.root / "escape.korvessan", ec));
}

TEST_F(AppModelTest, AFailedOpenKeepsTheOpenFilmAndLogsTheAlertOnce) {
  AppModel app(platform, {"korvessan-app"});
  app.open(makeFilm("Harbour"));
  ASSERT_NE(app.film(), nullptr);
  FilmModel* open = app.film();
  app.open(places.root / "Missing.korvessan");
  EXPECT_EQ(app.film(), open);
  ASSERT_TRUE(app.error());
  std::string alert = "Alert: " + *app.error();
  app.setError(app.error());
  EXPECT_EQ(logCount(alert), 1);
  EXPECT_EQ(AppModel::lastFilm(), (places.root / "Harbour.korvessan").string());
}

// An open that waits on another program holding the film (here its write
// lock) waits off the window's thread: the window's loop keeps turning
// meanwhile, the film opens once the lock is let go, and one held past the
// store's limit is refused in the program's words, not SQLite's.
TEST_F(AppModelTest, AnOpenWaitingOnAnotherProgramKeepsTheWindowAnswering) {
  AppModel app(platform, {"korvessan-app"});
  const auto film = makeFilm("Harbour");
  int turns = 0;
  QTimer window;
  window.setInterval(20);
  QObject::connect(&window, &QTimer::timeout, [&] { ++turns; });
  window.start();
  struct Case {
    const char* name;
    // How long the other program holds the film once the open has begun.
    std::chrono::milliseconds holding;
    bool opens;
  } cases[] = {{"let go within the limit", std::chrono::milliseconds(1500), true},
               {"held past the limit", std::chrono::seconds(14), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.closeFilm();
    app.setError(std::nullopt);
    turns = 0;
    std::atomic<bool> holding = false;
    std::thread other([&] {
      DatabaseQueue connection((film / "project.sqlite").string());
      connection.write([&](Database&) {
        holding = true;
        std::this_thread::sleep_for(c.holding);
      });
    });
    while (!holding) std::this_thread::yield();
    app.open(film);
    EXPECT_GT(turns, 0) << "the window's thread waited with the open";
    other.join();
    if (c.opens) {
      ASSERT_NE(app.film(), nullptr);
      EXPECT_EQ(app.film()->project()->name, "Harbour");
      EXPECT_EQ(app.error(), std::nullopt);
    } else {
      EXPECT_EQ(app.film(), nullptr);
      EXPECT_EQ(app.error(),
                "Another program held “Harbour” past 10 seconds, so it wasn’t opened. Open it again in a moment.");
    }
  }
}

// A film moved to the trash while its open waits on another program is
// told as a film gone from its folder is, by its name, whatever the wait
// ended on.
TEST_F(AppModelTest, AFilmTrashedWhileItsOpenWaitsIsToldAsGoneFromItsFolder) {
  AppModel app(platform, {"korvessan-app"});
  for (const auto hold : {HeldFilm::Hold::writeLock, HeldFilm::Hold::firstReading}) {
    SCOPED_TRACE(hold == HeldFilm::Hold::writeLock ? "its write lock" : "its first reading");
    app.setError(std::nullopt);
    const auto film = makeFilm("Harbour");
    const auto trashed = places.root / "Trash" / "files" / "Harbour.korvessan";
    std::filesystem::create_directories(trashed.parent_path());
    HeldFilm other(film, hold);
    // The other program lets go once the folder has gone.
    QTimer::singleShot(300, [&] {
      std::filesystem::rename(film, trashed);
      other.letGo();
    });
    app.open(film);
    EXPECT_EQ(app.film(), nullptr);
    EXPECT_EQ(app.error(), "No Korvessan project at " + film.string() + ".");
    std::filesystem::remove_all(trashed);
  }
}

// Another program holding the film a while and the film library the whole
// time: the film opens, and its open and its place in the library have
// waited one limit between them, not one each.
TEST_F(AppModelTest, AHeldFilmAndAHeldLibraryCostTheOpenOneLimitInAll) {
  const auto film = makeFilm("Harbour");
  const auto listed = ProjectLibrary::defaultURL();
  { ProjectLibrary made(listed); }
  ChildLaunch how;
  how.program = "python3";
  how.arguments = {"-c",
                   "import sqlite3, sys, time\n"
                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                   "c.execute('BEGIN EXCLUSIVE')\n"
                   "print('held', flush=True)\n"
                   "time.sleep(3600)\n",
                   listed.string()};
  how.errors = ChildStream::null;
  auto library = ChildProcesses::launch(how);
  std::string said;
  char c = 0;
  while (said.find("held\n") == std::string::npos && ::read(library.output(), &c, 1) == 1) said += c;
  ASSERT_EQ(said, "held\n");
  HeldFilm other(film);
  std::thread lettingGo([&] {
    std::this_thread::sleep_for(std::chrono::seconds(7));
    other.letGo();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(FilmModel::openFiles(film));
  const auto took = std::chrono::steady_clock::now() - started;
  lettingGo.join();
  ChildProcesses::stop(library.pid(), ChildProcesses::firmly);
  library.wait();
  // Seven for the film, then what is left of the ten for the library; a
  // limit of its own would make it seventeen.
  EXPECT_LT(took, std::chrono::seconds(14));
  EXPECT_EQ(logCount("The film library at " + listed.string() + " can’t be opened"), 1);
}

// Films asked for while one waits on another program (second launches,
// notifications) are each answered, in the order they came; and a film that
// can't be opened leaves the open one as it was.
TEST_F(AppModelTest, FilmsAskedForWhileAnOpenWaitsAreAnsweredInOrder) {
  AppModel app(platform, {"korvessan-app"});
  const auto harbour = makeFilm("Harbour"), quay = makeFilm("Quay");
  std::vector<std::string> shown;
  QObject::connect(&app, &AppModel::filmChanged, [&, last = static_cast<FilmModel*>(nullptr)]() mutable {
    if (app.film() == last) return;
    last = app.film();
    shown.push_back(last && last->project() ? last->project()->name : "");
  });
  {
    HeldFilm other(harbour);
    QTimer::singleShot(300, [&] {
      app.open(quay);
      app.open(harbour);
      other.letGo();
    });
    app.open(harbour);
  }
  EXPECT_TRUE(spinUntil([&] { return shown.size() >= 3 && !app.isOpening(); }, 60'000));
  EXPECT_EQ(shown, (std::vector<std::string>{"Harbour", "Quay", "Harbour"}));
  EXPECT_EQ(app.error(), std::nullopt);

  // One that fails, here gone from its folder: the open film stays open.
  ASSERT_NE(app.film(), nullptr);
  FilmModel* open = app.film();
  app.open(places.root / "Missing.korvessan");
  EXPECT_EQ(app.film(), open);
  EXPECT_EQ(app.error(), "No Korvessan project at " + (places.root / "Missing.korvessan").string() + ".");
  EXPECT_EQ(AppModel::lastFilm(), harbour.string());
}

// An open given up while it waits (Escape, the quit) leaves the window as it
// was: the open film stays, nothing is said, and the film it waited for
// doesn't show once the other program lets go.
TEST_F(AppModelTest, AnAbandonedOpenLeavesTheWindowAsItWas) {
  AppModel app(platform, {"korvessan-app"});
  const auto harbour = makeFilm("Harbour"), quay = makeFilm("Quay");
  app.open(quay);
  ASSERT_NE(app.film(), nullptr);
  FilmModel* open = app.film();
  HeldFilm other(harbour);
  bool wasOpening = false;
  QTimer::singleShot(300, [&] {
    wasOpening = app.isOpening();
    app.abandonOpening();
  });
  app.open(harbour);
  EXPECT_TRUE(wasOpening);
  EXPECT_FALSE(app.isOpening());
  EXPECT_EQ(app.film(), open);
  EXPECT_EQ(app.error(), std::nullopt);
  // The given-up open lets go of the film's files.
  const auto holdsHarbour = [&] {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec).string().rfind(harbour.string(), 0) == 0) return true;
    return false;
  };
  other.letGo();
  EXPECT_TRUE(spinUntil([&] { return !holdsHarbour(); }, 60'000)) << "the given-up open kept the film";
  QCoreApplication::processEvents();
  EXPECT_EQ(app.film(), open);
  EXPECT_EQ(app.error(), std::nullopt);
  EXPECT_TRUE(platform.alerts.empty());
}

// A notification of another film, clicked while the window's loop turns,
// opens that film and takes it to the notification's room once it shows.
TEST_F(AppModelTest, ANotificationOfAnotherFilmGoesToItsRoomOnceItShows) {
  AppModel app(platform, {"korvessan-app"});
  const auto harbour = makeFilm("Harbour"), quay = makeFilm("Quay");
  app.open(quay);
  ASSERT_NE(app.film(), nullptr);
  ASSERT_NE(app.film()->room(), Room::script);
  QEventLoop loop;
  QTimer::singleShot(0, [&] { app.routeNotification(harbour.string(), "script"); });
  QObject::connect(&app, &AppModel::openingChanged, &loop, [&] {
    if (!app.isOpening()) loop.quit();
  });
  loop.exec();
  ASSERT_NE(app.film(), nullptr);
  EXPECT_EQ(app.film()->project()->name, "Harbour");
  EXPECT_EQ(app.film()->room(), Room::script);
}

TEST_F(AppModelTest, OpeningTheOpenFilmOnlyBringsTheWindowForward) {
  AppModel app(platform, {"korvessan-app"});
  auto film = makeFilm("Harbour");
  std::filesystem::create_directory_symlink(film, places.root / "link.korvessan");
  app.open(film);
  FilmModel* first = app.film();
  app.open(places.root / "link.korvessan");
  app.open(film);
  EXPECT_EQ(app.film(), first);
  EXPECT_FALSE(first->sheet().has_value()) << "only a new film opens with the editor set-up";
  EXPECT_EQ(platform.raised, 2);
  EXPECT_TRUE(platform.alerts.empty());
}

TEST_F(AppModelTest, OpeningAFilmTakesItOffTheTrashedList) {
  auto film = makeFilm("Harbour");
  AppPreferences::noteTrashed(film);
  AppPreferences::noteTrashed(places.root / "Other.korvessan");
  AppModel app(platform, {"korvessan-app"});
  app.open(film);
  EXPECT_EQ(AppPreferences::trashedFilms(), std::vector<std::string>{(places.root / "Other.korvessan").string()});
}

TEST_F(AppModelTest, CloseFilmEmptiesTheFilmAndKeepsTheLastFilm) {
  AppModel app(platform, {"korvessan-app"});
  auto film = makeFilm("Harbour");
  app.open(film);
  EXPECT_TRUE(app.closeFilm());
  EXPECT_EQ(app.film(), nullptr);
  EXPECT_EQ(app.filmTitleText().toStdString(), "No film open");
  EXPECT_EQ(AppModel::lastFilm(), film.string());
}

TEST_F(AppModelTest, ChooseFilmOpensWhatWasPicked) {
  AppModel app(platform, {"korvessan-app"});
  app.chooseFilm();
  EXPECT_EQ(app.film(), nullptr);
  platform.chosen = makeFilm("Harbour");
  app.chooseFilm();
  ASSERT_NE(app.film(), nullptr);
  EXPECT_EQ(platform.chooseTitles, (std::vector<std::string>{"Open a film", "Open a film"}));
}

struct StartCase {
  std::string name;
  std::vector<std::string> arguments;  // "<film>" stands for an existing film
  std::optional<std::string> whenOpening;
  std::string lastFilm;  // "<film>", "<missing>" or empty
  std::string expectTitle;
};

TEST_F(AppModelTest, StartOpensWhatTheCommandLineOrThePreferenceNames) {
  auto film = makeFilm("Harbour");
  auto other = makeFilm("Lighthouse");
  std::vector<StartCase> cases = {
      {"project argument", {"korvessan-app", "--project", "<other>"}, "lastFilm", "<film>", "Lighthouse"},
      {"project as last argument is ignored", {"korvessan-app", "--project"}, "lastFilm", "<film>", "Harbour"},
      {"last film present", {"korvessan-app"}, std::nullopt, "<film>", "Harbour"},
      {"last film missing", {"korvessan-app"}, "lastFilm", "<missing>", "No film open"},
      {"last film never set", {"korvessan-app"}, "lastFilm", "", "No film open"},
      {"films", {"korvessan-app"}, "films", "<film>", "No film open"},
      {"new film", {"korvessan-app"}, "newFilm", "<film>", "New film"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prefs = SharedSettings::standardDefaults();
    prefs->remove(AppPreferences::Key::whenOpening);
    if (c.whenOpening) prefs->set(AppPreferences::Key::whenOpening, *c.whenOpening);
    std::string last = c.lastFilm == "<film>"      ? film.string()
                       : c.lastFilm == "<missing>" ? (places.root / "Gone.korvessan").string()
                                                   : "";
    prefs->set(AppPreferences::Key::lastFilm, last);
    std::vector<std::string> arguments = c.arguments;
    for (auto& a : arguments)
      if (a == "<other>") a = other.string();
    AppModel app(platform, arguments);
    app.start();
    EXPECT_EQ(app.filmTitleText().toStdString(), c.expectTitle);
    EXPECT_FALSE(app.error());
  }
}

TEST_F(AppModelTest, StartLogsOnceAndReloadsAfterTheCachePrune) {
  {
    auto store = ProjectStore::create(places.root / "Harbour.korvessan", "Harbour");
    ProjectLibrary().registerStore(*store);
  }
  AppModel app(platform, {"korvessan-app"});
  bool listed = false;
  QObject::connect(&app, &AppModel::filmsChanged, [&] { listed = !app.films().empty(); });
  app.start();
  app.start();
  ASSERT_TRUE(waitForSignal(&app, &AppModel::cachePruned));
  EXPECT_TRUE(listed);
  EXPECT_EQ(logCount("Korvessan 0.1.0 (?) started on "), 1);
}

TEST(SettingsTab, RetiredAndUnknownTabsFallBack) {
  struct Case {
    std::optional<std::string> stored;
    std::string tab, root;
  };
  for (const auto& c : std::vector<Case>{{std::nullopt, "general", "General"},
                                         {"services", "engines", "Engines"},
                                         {"footage", "engines", "Engines"},
                                         {"storage", "storage", "Storage"},
                                         {"Engines", "general", "General"},
                                         {"", "general", "General"}}) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    auto tab = AppPreferences::settingsTab(c.stored);
    EXPECT_EQ(tab, c.tab);
    EXPECT_EQ(AppPreferences::settingsRoot(tab), c.root);
  }
}

}  // namespace
