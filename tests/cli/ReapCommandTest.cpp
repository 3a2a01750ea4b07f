#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
using namespace std::chrono_literals;

namespace {

// The statuses of the orphans handed to us and reaped here.
std::map<pid_t, int> reaped;

void reapOrphans() {
  int status = 0;
  for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) reaped[pid] = status;
}

bool groupGone(pid_t group) {
  reapOrphans();
  return ::kill(-group, 0) != 0 && errno == ESRCH;
}

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// The application is killed outright; the reaper it started stops every
// program group it had launched, gently, and says so in the log.
TEST(ReapCommand, StopsTheChildrenOfAKilledApplication) {
  TestFolder tmp;
  ScopedEnv logDir("KORVESSAN_LOG_DIR", (tmp / "log").string());
  // Orphans (the reaper, the children) come to us, so their ends can be seen and reaped.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {STAND_IN_APP, "children", KORVESSAN_BINARY, nullptr};
  pid_t app = 0;
  ASSERT_EQ(posix_spawn(&app, STAND_IN_APP, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  FILE* lines = ::fdopen(out[0], "r");
  pid_t reaper = 0;
  std::vector<pid_t> groups;
  char buf[128];
  while (std::fgets(buf, sizeof buf, lines)) {
    std::string line(buf);
    if (line == "ready\n") break;
    if (line.rfind("reaper ", 0) == 0) reaper = std::stoi(line.substr(7));
    if (line.rfind("group ", 0) == 0) groups.push_back(std::stoi(line.substr(6)));
  }
  std::fclose(lines);
  ASSERT_GT(reaper, 0);
  ASSERT_EQ(groups.size(), 3u);
  for (pid_t g : groups) EXPECT_FALSE(groupGone(g)) << g;
  // The reaper keeps a group of its own and is deaf to a terminal's signals.
  EXPECT_EQ(::getpgid(reaper), reaper);
  for (int sig : {SIGINT, SIGHUP, SIGQUIT}) ASSERT_EQ(::kill(reaper, sig), 0);

  ASSERT_EQ(::kill(app, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(app, &status, 0), app);
  auto killedAt = std::chrono::steady_clock::now();

  // SIGINT, 4 s, SIGTERM, 2 s, SIGKILL: the deafest group is gone after about 6 s.
  for (pid_t g : groups) {
    while (!groupGone(g) && std::chrono::steady_clock::now() - killedAt < 9s) std::this_thread::sleep_for(25ms);
    EXPECT_TRUE(groupGone(g)) << "group " << g << " outlived the application";
  }
  while (!reaped.count(reaper) && std::chrono::steady_clock::now() - killedAt < 10s) {
    std::this_thread::sleep_for(25ms);
    reapOrphans();
  }
  ASSERT_TRUE(reaped.count(reaper)) << "the reaper did not finish";
  EXPECT_TRUE(WIFEXITED(reaped[reaper]) && WEXITSTATUS(reaped[reaper]) == 0);

  std::string log = readText(tmp / "log/Korvessan.log");
  std::string expected = " korvessan[" + std::to_string(reaper) +
                         "] WARNING [processes] Korvessan went away with 3 programs still running; stopping them.\n";
  auto at = log.find(expected);
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_GE(at, 24u);
  EXPECT_TRUE(at == 24 || log[at - 25] == '\n') << "the line starts with its stamp";
}
