// The reaper beside the real korvessan-app: started once at launch, and the
// one that ends the application's children when the application is killed.

#include "app/AppTestSupport.hpp"
#include "app/rooms/system/ReaperLaunch.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "support/ProcFile.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

std::string readReaperFile(const std::filesystem::path& p) {
  return readProcFile(p);
}

// Waits for `done` for at most a minute, never deciding on the time taken.
template <class Done>
bool eventuallyDone(Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::vector<ProcessInfo> reapers(pid_t app) {
  std::vector<ProcessInfo> out;
  for (const auto& child : childrenOf(app))
    if (child.argv.size() == 2 && child.argv[1] == "reap" &&
        std::filesystem::path(child.argv[0]).filename() == "korvessan")
      out.push_back(child);
  return out;
}

TEST(ReaperLaunch, KillingTheApplicationLetsItsReaperEndTheChildrenItStarted) {
  AppPlaces places;
  TestFolder home;
  auto film = places.root / "Harbour.korvessan";
  ProjectStore::create(film, "Harbour");
  // The editor's look for its programs asks this one its version, and it
  // never answers: a child of the application that only the reaper ends.
  std::filesystem::create_directories(home / ".local/bin");
  auto agent = home / ".local/bin/claude";
  {
    std::ofstream out(agent);
    out << "#!/bin/sh\necho $$ >> \"" << (home / "claude-pids").string() << "\"\nexec sleep 100000\n";
  }
  std::filesystem::permissions(agent, std::filesystem::perms::owner_all);

  ChildLaunch how;
  how.program = KORVESSAN_APP_BINARY;
  how.arguments = {"--project", film.string()};
  how.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                     {"HOME", home.path().string()},
                     {"KORVESSAN_TESTING", "1"},
                     {"KORVESSAN_EDITOR_VERSION_SECONDS", "100000"},
                     {"KORVESSAN_LIBRARY_PATH", (places.root / "projects.sqlite").string()},
                     {"KORVESSAN_CONFIG_DIR", (places.root / "config").string()},
                     {"KORVESSAN_LOG_DIR", (places.root / "logs").string()},
                     {"KORVESSAN_CACHE_DIR", (places.root / "caches").string()},
                     {"XDG_RUNTIME_DIR", places.root.path().string()}};
  how.output = how.errors = ChildStream::null;
  auto app = ChildProcesses::launch(how);

  ASSERT_TRUE(eventuallyDone([&] { return !reapers(app.pid()).empty(); })) << "no korvessan reap child";
  ASSERT_TRUE(eventuallyDone([&] { return !readReaperFile(home / "claude-pids").empty(); }))
      << "no program was looked at";
  const pid_t agentPid = pid_t(std::stol(readReaperFile(home / "claude-pids")));
  auto found = reapers(app.pid());
  ASSERT_EQ(found.size(), 1u);
  const pid_t reaperPid = found[0].pid;
  EXPECT_FALSE(isGone(agentPid));

  ASSERT_TRUE(app.signal(SIGKILL));
  EXPECT_EQ(app.wait(), (ChildTermination{ChildTermination::Reason::signal, SIGKILL}));
  EXPECT_TRUE(eventuallyDone([&] { return isGone(agentPid); })) << "the agent outlived the application";
  EXPECT_TRUE(eventuallyDone([&] { return isGone(reaperPid); })) << "the reaper stayed";
  // Whatever happened, nothing of this test is left running.
  if (!isGone(agentPid)) ::kill(agentPid, SIGKILL);
  if (!isGone(reaperPid)) ::kill(reaperPid, SIGKILL);
}

TEST(ReaperLaunch, WithoutACompanionThereIsNoReaperAndNoWord) {
  AppPlaces places;
  ReaperLaunch::start(std::nullopt);
  EXPECT_FALSE(ReaperLaunch::reaper());
  EXPECT_EQ(readReaperFile(KorvessanLog::file()).find("reaper"), std::string::npos);
  // SIGPIPE is set aside even so: a write to a closed pipe is an error.
  struct sigaction now = {};
  ::sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(ReaperLaunch, StartingTwiceLaunchesOneReaperThatStopsOnlyWhenTold) {
  AppPlaces places;
  ReaperLaunch::start(std::filesystem::path(KORVESSAN_BINARY));
  ASSERT_TRUE(ReaperLaunch::reaper());
  const pid_t first = ReaperLaunch::reaper()->pid();
  ReaperLaunch::start(std::filesystem::path(KORVESSAN_BINARY));
  ReaperLaunch::start();
  EXPECT_EQ(ReaperLaunch::reaper()->pid(), first);
  // A child shows as the reaper once it has run the companion.
  ASSERT_TRUE(eventuallyDone([] { return !reapers(::getpid()).empty(); })) << "no korvessan reap child";
  EXPECT_EQ(reapers(::getpid()).size(), 1u);
  // It ends only with this process; told to stop here, the warning says so.
  ReaperLaunch::reaper()->signal(SIGTERM);
  ReaperLaunch::reaper()->wait();
  EXPECT_TRUE(eventuallyDone(
      [] { return readReaperFile(KorvessanLog::file()).find("The reaper stopped (status ") != std::string::npos; }));
  EXPECT_NE(readReaperFile(KorvessanLog::file()).find("); programs won’t be stopped if Korvessan crashes."),
            std::string::npos);
}

}  // namespace
