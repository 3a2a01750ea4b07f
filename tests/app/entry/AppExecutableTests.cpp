// The real korvessan-app on Qt's offscreen platform.
#include "app/AppTestSupport.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A file that does not exist yet reads as an empty string, so the polling loops can start before
// the application has written anything.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Launches given the same places share one library, config, log, cache and runtime directory, all
// under the test's own root.
ChildLaunch appLaunch(const AppPlaces& places, std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = KORVESSAN_APP_BINARY;
  how.arguments = std::move(arguments);
  how.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                     {"KORVESSAN_LIBRARY_PATH", (places.root / "projects.sqlite").string()},
                     {"KORVESSAN_CONFIG_DIR", (places.root / "config").string()},
                     {"KORVESSAN_LOG_DIR", (places.root / "logs").string()},
                     {"KORVESSAN_CACHE_DIR", (places.root / "caches").string()},
                     {"XDG_RUNTIME_DIR", places.root.path().string()}};
  how.output = how.errors = ChildStream::null;
  return how;
}

// The log is the application's only word to the outside; the wait is bounded.
bool logShows(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // The path is the one this test process resolves, so the child's log is found only while both
    // use the same log directory.
    if (readFile(KorvessanLog::file()).find(text) != std::string::npos) return true;
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return false;
}

TEST(AppExecutable, ALaterLaunchHandsItsFirstFilmToTheFirstAndEnds) {
  AppPlaces places;
  auto b = places.root / "b.korvessan";
  ProjectStore::create(b, "Harbour");
  auto first = ChildProcesses::launch(appLaunch(places, {"--project", (places.root / "Gone.korvessan").string()}));
  // The second launch must wait for this line: started too early, it could find no running
  // application to hand its film to and stay open itself, and run() waits for its end.
  ASSERT_TRUE(logShows(") started on "));
  auto second = ChildProcesses::run(appLaunch(places, {"a.mov", "X.KORVESSAN", b.string(), "c.korvessan"}));
  EXPECT_EQ(second.termination, (ChildTermination{ChildTermination::Reason::exit, 0}));
  EXPECT_TRUE(logShows("Alert: "));  // the missing --project film
  // b opened: it became the last film in the preferences file.
  auto prefs = places.root / "config" / "korvessan-app.json";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (readFile(prefs).find("b.korvessan") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_NE(readFile(prefs).find(b.string()), std::string::npos);
  // Checked after b has appeared in the preferences: of the two films b and c, only the earlier
  // argument may have been taken up.
  EXPECT_EQ(readFile(prefs).find("c.korvessan"), std::string::npos);
  // The first application runs on until told to stop, so the signal has to come before wait().
  // Exit status 0 shows that it quit in order and was not killed by the signal.
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), (ChildTermination{ChildTermination::Reason::exit, 0}));
}

}  // namespace

namespace {

// Quitting leaves the film whole in its project.sqlite: writes another
// program made while the application held the film open (and so left in the
// log) are in a copy of the database file taken alone, also when the log was
// deleted under the application before it quit.
TEST(AppExecutable, QuittingLeavesTheOpenFilmWholeInItsDatabaseFile) {
  for (bool logDeleted : {false, true}) {
    SCOPED_TRACE(logDeleted ? "log deleted" : "log kept");
    AppPlaces places;
    auto film = places.root / "Harbour.korvessan";
    ProjectStore::create(film, "Harbour");
    auto app = ChildProcesses::launch(appLaunch(places, {"--project", film.string()}));
    auto prefs = places.root / "config" / "korvessan-app.json";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The film's name in the preferences is the sign that the application has it open. The inserts
    // must come after that, because SQLite empties and removes the log when the last connection
    // closes, which would otherwise be the sqlite3 program's own.
    while (readFile(prefs).find("Harbour.korvessan") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
    }
    ASSERT_NE(readFile(prefs).find("Harbour.korvessan"), std::string::npos);
    std::string inserts;
    for (int i = 0; i < 20; ++i)
      inserts += "INSERT INTO events (kind, revision, summary, created_at) VALUES ('test.outside', 0, 'x', 0);";
    ChildLaunch outside;
    outside.program = "sqlite3";
    // The timeout lets sqlite3 wait up to 10 s for a lock the application holds instead of failing
    // at once as busy.
    outside.arguments = {"-cmd", ".timeout 10000", (film / "project.sqlite").string(), inserts};
    ChildRun wrote = ChildProcesses::run(outside);
    ASSERT_EQ(wrote.termination.status, 0) << wrote.errors;
    // A log with content after sqlite3 has ended shows that another connection is still open, so
    // the test really covers rows left in the log.
    ASSERT_GT(std::filesystem::file_size(film / "project.sqlite-wal"), 0u);
    if (logDeleted) {
      // Removing the name leaves the log readable through descriptors already open, so the
      // application can still reach the rows while a newly started program cannot.
      ASSERT_TRUE(std::filesystem::remove(film / "project.sqlite-wal"));
    }

    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(), (ChildTermination{ChildTermination::Reason::exit, 0}));
    auto copy = places.root / "copy";
    std::filesystem::create_directories(copy);
    // Copied only after the application has ended, and without the log beside it, so a row that
    // quitting left in the log would be missing from the counts below.
    std::filesystem::copy_file(film / "project.sqlite", copy / "project.sqlite");
    ChildLaunch read;
    read.program = "sqlite3";
    // sqlite3 prints each kind as name|count on its own line. The newline in the expected text
    // closes the number, so project.created|1 does not also match a count of 10.
    read.arguments = {(copy / "project.sqlite").string(),
                      "SELECT kind, COUNT(*) FROM events GROUP BY kind ORDER BY MIN(id)"};
    ChildRun seen = ChildProcesses::run(read);
    EXPECT_EQ(seen.termination.status, 0) << seen.errors;
    EXPECT_NE(seen.output.find("project.created|1\n"), std::string::npos) << seen.output;
    EXPECT_NE(seen.output.find("test.outside|20\n"), std::string::npos) << seen.output;
  }
}

}  // namespace
