#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <set>

extern char** environ;

using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;

// Four processes append to one log at once, and the file rotates while they
// do; every line arrives whole and exactly once.
TEST(LogFromManyProcesses, NoLineIsLostOrTorn) {
  TestFolder tmp;
  ScopedEnv logDir("KORVESSAN_LOG_DIR", (tmp / "log").string());
  std::filesystem::create_directories(tmp / "log");
  {
    std::ofstream filler(tmp / "log/Korvessan.log");
    for (int i = 0; i < 4'990'000 / 10; ++i) filler << "filler...\n";
  }
  constexpr int kProcesses = 4, kLines = 1500;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    std::string tag = "p" + std::to_string(p), count = std::to_string(kLines);
    const char* argv[] = {STAND_IN_APP, "log", count.c_str(), tag.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, STAND_IN_APP, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<std::string, std::set<int>> seen;
  std::string line;
  int lines = 0, fillers = 0;
  std::ifstream previous(tmp / "log/Korvessan.1.log"), current(tmp / "log/Korvessan.log");
  for (std::ifstream* in : {&previous, &current})
    while (std::getline(*in, line)) {
      if (line == "filler...") {
        ++fillers;
        continue;
      }
      ++lines;
      // <stamp> stand_in_app[pid] INFO [test] pN line K
      auto marker = line.find(" INFO [test] p");
      ASSERT_NE(marker, std::string::npos) << line;
      ASSERT_EQ(line.substr(24, 14), " stand_in_app[") << line;
      std::string rest = line.substr(marker + 13);
      auto space = rest.find(" line ");
      ASSERT_NE(space, std::string::npos) << line;
      seen[rest.substr(0, space)].insert(std::stoi(rest.substr(space + 6)));
    }
  EXPECT_EQ(fillers, 4'990'000 / 10) << "rotated exactly once";
  EXPECT_EQ(lines, kProcesses * kLines);
  ASSERT_EQ(seen.size(), size_t(kProcesses));
  for (const auto& [tag, numbers] : seen) EXPECT_EQ(numbers.size(), size_t(kLines)) << tag;
}
