#include "LiveServer.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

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

// A named pipe that nobody reads in the log file's place: the server's calls
// that log are answered, it says so once on its standard error, and it ends
// when its input does, as with a plain file.
TEST(ServerLog, ANamedPipeInTheLogsPlaceHoldsNoCallAndNoEnding) {
  using namespace std::chrono_literals;
  using korvessan::testing::callLine;
  korvessan::testing::HeldFilm film;
  ScopedEnv logDir("KORVESSAN_LOG_DIR", (film.folder / "log").string());
  std::filesystem::create_directories(film.folder / "log");
  const std::filesystem::path place = film.folder / "log/Korvessan.log";
  ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
  // The server's standard error into a file of the test's.
  const std::filesystem::path errors = film.folder / "errors.txt";
  const int saved = ::dup(2);
  const int into = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(into, 0);
  ::dup2(into, 2);
  auto server = std::make_unique<korvessan::testing::LiveServer>(film.path);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(into);
  korvessan::testing::handshake(*server);
  // Refused calls, each logged as such.
  for (int id = 1; id <= 2; ++id) {
    server->send(callLine(id, "korvessan_add_comment", korvessan::JSONValue{{"text", "half"}, {"start", 20}}));
    const auto line = server->readLine(60s);
    ASSERT_TRUE(line) << "a call that logs wasn't answered";
    EXPECT_NE(line->find("invalid_arguments"), std::string::npos) << *line;
  }
  server->closeInput();
  EXPECT_EQ(server->waitForExit(60s), 0) << "the server didn't end with its input";
  server.reset();
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  const std::string said =
      "Korvessan: " + place.string() + " is a named pipe, not a plain file, so nothing is logged there.\n";
  const std::string all = text.str();
  const size_t first = all.find(said);
  EXPECT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find(said, first + 1), std::string::npos) << "said more than once: " << all;
  EXPECT_EQ(std::filesystem::status(place).type(), std::filesystem::file_type::fifo);
}
