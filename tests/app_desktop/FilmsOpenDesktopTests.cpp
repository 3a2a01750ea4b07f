// A film opened from the films screen while another program holds it: the
// open waits off the window's thread, and what the window does meanwhile
// (the films grid read again as a tool server adds films, Quit, Escape)
// loses nothing and waits for nothing.
#include "app/HeldFilm.hpp"
#include "app_desktop/DesktopSession.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"

#include <atomic>
#include <thread>

namespace korvessan::testing::desktop {
namespace {

void addFilm(ProjectLibrary& library, const fs::path& at, const std::string& name) {
  auto store = ProjectStore::create(at, name);
  library.registerStore(*store);
}

// Whether the process has a file of the folder open: an open waiting on
// another program holds the film's database.
bool holdsAFileOf(pid_t pid, const fs::path& folder) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(fd.path(), ec).string().rfind(folder.string() + "/", 0) == 0) return true;
  return false;
}

// The lines of the program's log that say an alert was shown.
std::string alertLines(const DesktopSession& desk) {
  std::istringstream in(readFile(desk.root / "logs" / "Korvessan.log"));
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.find("Alert: ") != std::string::npos) found += line + "\n";
  return found;
}

TEST(FilmsOpenDesktop, AFilmOpenedFromItsCardWhileAnotherProgramHoldsItShowsThoughTheGridChangesMeanwhile) {
  DesktopSession desk;
  desk.opensFilm = false;
  ProjectLibrary library(desk.root / "projects.sqlite");
  const fs::path alpha = desk.root / "Videos" / "Alpha.korvessan";
  addFilm(library, alpha, "Alpha");
  addFilm(library, desk.root / "Videos" / "Beta.korvessan", "Beta");
  desk.start();
  auto card = desk.waitForItem([](const JSONValue& t) { return named(t, "card-Alpha"); }, 60s);
  ASSERT_TRUE(card) << "the films screen shows no card for Alpha";

  // Another program writes to Alpha for a while.
  std::atomic<bool> holding = false;
  std::thread other([&] {
    DatabaseQueue connection((alpha / "project.sqlite").string());
    connection.write([&](Database&) {
      holding = true;
      std::this_thread::sleep_for(8s);
    });
  });
  while (!holding) std::this_thread::yield();
  desk.click(*card);
  // Meanwhile a tool server adds films, and the screen reads its list again.
  std::this_thread::sleep_for(1s);
  for (const char* name : {"Gamma", "Delta", "Epsilon"})
    addFilm(library, desk.root / "Videos" / (std::string(name) + ".korvessan"), name);
  other.join();

  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 60s)) << "Alpha never showed";
  EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
  EXPECT_EQ(readFile(desk.appErrors).find("destroyed while one of its QML signal handlers"), std::string::npos);
}

// Ctrl+Q while a film's open waits on another program ends the application
// then and there: the open is given up, and never comes to its alert.
TEST(FilmsOpenDesktop, QuitWhileAFilmWaitsOnAnotherProgramEndsTheApplication) {
  DesktopSession desk;
  desk.opensFilm = false;
  ProjectLibrary library(desk.root / "projects.sqlite");
  const fs::path alpha = desk.root / "Videos" / "Alpha.korvessan";
  addFilm(library, alpha, "Alpha");
  desk.start();
  auto card = desk.waitForItem([](const JSONValue& t) { return named(t, "card-Alpha"); }, 60s);
  ASSERT_TRUE(card) << "the films screen shows no card for Alpha";
  HeldFilm other(alpha);
  desk.click(*card);
  ASSERT_TRUE(waitFor([&] { return holdsAFileOf(desk.app->pid(), alpha); })) << "the open never began";

  desk.key("ctrl+q");
  const auto ended = desk.app->waitFor(std::chrono::milliseconds(90'000));
  ASSERT_TRUE(ended) << "the application didn't end";
  EXPECT_EQ(ended->reason, ChildTermination::Reason::exit);
  EXPECT_EQ(ended->status, 0);
  EXPECT_EQ(alertLines(desk), "") << "the quit waited for the open to give up";
}

// A second launch hands over a film another program holds while another film
// is open; Escape gives the waiting open up, and the window is as it was: the
// open film, no alert, and the held film's files let go. So too over the
// open film's footage step, whose own Escape, opening the brief, waits.
TEST(FilmsOpenDesktop, EscapeGivesUpAHandedOverFilmWaitingOnAnotherProgram) {
  for (const bool footageStep : {false, true}) {
    SCOPED_TRACE(footageStep ? "over the footage step" : "over the brief step");
    DesktopSession desk;
    ProjectLibrary library(desk.root / "projects.sqlite");
    addFilm(library, desk.film, "Night Ferry");
    if (footageStep) {
      Brief brief;
      brief.logline = "A ferry crosses at night.";
      brief.feeling = "Quiet.";
      ProjectStore(desk.film).brief().saveBrief(brief, desk.root / "styles");
    }
    const fs::path alpha = desk.root / "Videos" / "Alpha.korvessan";
    addFilm(library, alpha, "Alpha");
    desk.start();
    const auto showsNightFerry = [](const JSONValue& t) -> const JSONValue* {
      const JSONValue* menu = named(t, "filmMenu");
      return named(t, "filmWindow") && menu && json::asString(json::member(*menu, "text")) == "Night Ferry" ? menu
                                                                                                            : nullptr;
    };
    ASSERT_TRUE(desk.waitForItem(showsNightFerry, 60s)) << "Night Ferry never showed";
    if (footageStep) {
      ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "onboardingFootageDrop"); }, 60s))
          << "the footage step never showed";
    }
    HeldFilm other(alpha);
    // The second launch, as the desktop makes it: on the same bus and display.
    ChildLaunch second;
    second.program = desk.appBinary.string();
    second.arguments = {"--project", alpha.string()};
    second.environment = desk.environment();
    second.environment["DBUS_SESSION_BUS_ADDRESS"] = desk.busAddress();
    second.environment["QT_QPA_PLATFORM"] = "xcb";
    second.output = second.errors = ChildStream::null;
    ASSERT_EQ(ChildProcesses::launch(second).wait(), (ChildTermination{ChildTermination::Reason::exit, 0}));
    ASSERT_TRUE(waitFor([&] { return holdsAFileOf(desk.app->pid(), alpha); })) << "the open never began";

    desk.key("Escape");
    EXPECT_TRUE(waitFor([&] { return !holdsAFileOf(desk.app->pid(), alpha); })) << "the open kept waiting";
    EXPECT_TRUE(desk.waitForItem(showsNightFerry, 10s)) << "Night Ferry no longer shows";
    const JSONValue tree = desk.items();
    EXPECT_FALSE(named(tree, "alert")) << "an alert showed";
    EXPECT_FALSE(named(tree, "briefSheet")) << "the Escape that gave the open up opened the brief too";
    EXPECT_EQ(alertLines(desk), "");
    EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
  }
}

}  // namespace
}  // namespace korvessan::testing::desktop
