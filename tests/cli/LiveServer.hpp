#pragma once

// A `korvessan mcp` on pipes that a test writes lines to and reads answers
// from, on a film whose running job the test process holds; and readings of
// what the film's database file alone holds once a server has ended.

#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvessan::testing {

using namespace std::chrono_literals;
using ServerClock = std::chrono::steady_clock;

inline const char* const kServerBinary = KORVESSAN_BINARY;

// A film with one running job owned by this (live) test process, so that the
// server, which is another process, can neither finish nor cancel it.
struct HeldFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  std::string path = (folder / "Held.korvessan").string();
  std::string job = "job-held";
  HeldFilm() {
    auto store = ProjectStore::create(path, "Held");
    double now = store::now();
    store->jobs().saveJob(JobRecord(job, "export", 0, static_cast<int32_t>(::getpid()), "running", "Working",
                                    std::nullopt, std::nullopt, std::nullopt, now, now, std::nullopt));
  }
};

// A server started under a limit on the threads its user may have. Root is
// not held by that limit, so as root the server runs as another user
// (`confinedUser`), with the test's folder handed over to it. Under a limit on the size of the files it
// writes too, and on its address space, when one is given.
struct Confinement {
  rlim_t threads;
  uid_t uid;
  std::vector<std::string> environment;
  rlim_t fileSize = RLIM_INFINITY;
  rlim_t addressSpace = RLIM_INFINITY;
  // A control group's folder the server is started in, when given.
  std::string group;
};

// Whom a confined server runs as: as root, a user no other process has (a
// limit on a user's threads counts every process of that user, and a second
// run of the suite, or another case, would take this one's room), the shared
// nobody where the system doesn't map so high a user; else the test's own.
inline uid_t confinedUser() {
  if (::getuid() != 0) return ::getuid();
  const uid_t own = 200000 + static_cast<uid_t>(::getpid());
  std::ifstream map("/proc/self/uid_map");
  for (unsigned long inside = 0, outside = 0, count = 0; map >> inside >> outside >> count;)
    if (own >= inside && own - inside < count) return own;
  return 65534;
}

// This process's environment, for a confined server.
inline std::vector<std::string> thisEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) out.emplace_back(*e);
  return out;
}

// A server on pipes that the test writes to and reads from line by line.
class LiveServer {
public:
  LiveServer(const std::string& film, const Confinement& confined) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) ADD_FAILURE() << "pipe failed";
    // Without a film: a server that lists, makes and opens films.
    std::vector<std::string> argv = {kServerBinary, "mcp"};
    if (!film.empty()) argv.insert(argv.end(), {"--project", film});
    std::vector<char*> args, env;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = confined.environment;
    for (auto& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    rlimit limit{confined.threads, confined.threads};
    rlimit fileSize{confined.fileSize, confined.fileSize};
    rlimit addressSpace{confined.addressSpace, confined.addressSpace};
    const std::string tasks = confined.group.empty() ? std::string() : confined.group + "/cgroup.procs";
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls safe after a fork from here to the exec.
      if (!tasks.empty()) {
        const int joining = ::open(tasks.c_str(), O_WRONLY | O_CLOEXEC);
        if (joining < 0 || ::write(joining, "0", 1) != 1) ::_exit(125);
        ::close(joining);
      }
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (limit.rlim_cur != RLIM_INFINITY && ::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(126);
      if (fileSize.rlim_cur != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(126);
      if (addressSpace.rlim_cur != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(126);
      if (::getuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(confined.uid) != 0 || ::setuid(confined.uid) != 0))
        ::_exit(126);
      ::execve(kServerBinary, args.data(), env.data());
      ::_exit(127);
    }
    if (pid_ < 0) ADD_FAILURE() << "fork failed";
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    std::signal(SIGPIPE, SIG_IGN);
  }
  explicit LiveServer(const std::string& film) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) ADD_FAILURE() << "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Without a film: a server that lists, makes and opens films.
    std::vector<std::string> argv = {kServerBinary, "mcp"};
    if (!film.empty()) argv.insert(argv.end(), {"--project", film});
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, kServerBinary, &actions, nullptr, args.data(), environ) != 0)
      ADD_FAILURE() << "spawn failed";
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~LiveServer() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
  }
  void send(const std::string& line) {
    std::string whole = line + "\n";
    ASSERT_EQ(::write(input_, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // The next whole line, or none when the limit passes first or output ends.
  std::optional<std::string> readLine(std::chrono::milliseconds limit = 20s) {
    auto until = ServerClock::now() + limit;
    for (;;) {
      if (size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - ServerClock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fd{output_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[65536];
      ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status once the process ends within the limit; -1 otherwise.
  int waitForExit(std::chrono::milliseconds limit) {
    auto until = ServerClock::now() + limit;
    while (ServerClock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// `limit`: how long the first answer may take, longer where many servers start at once.
inline void handshake(LiveServer& server, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  server.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
              R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
  ASSERT_TRUE(server.readLine(limit));
  server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
}

inline std::string callLine(int id, const std::string& tool, const JSONValue& arguments) {
  return json::dump(JSONValue{{"jsonrpc", "2.0"},
                              {"id", id},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}});
}

// One comment through a live server: {"ok": true}, or what refused it.
inline JSONValue addComment(LiveServer& server, int id, const std::string& text) {
  server.send(callLine(id, "korvessan_add_comment", JSONValue{{"text", text}}));
  auto line = server.readLine();
  EXPECT_TRUE(line);
  if (!line) return JSONValue();
  JSONValue result = json::parse(*line)["result"];
  JSONValue value = json::parse(result["content"][0]["text"].get<std::string>());
  return result["isError"] == true ? JSONValue{{"refused", value["code"]}, {"message", value["message"]}}
                                   : JSONValue{{"ok", true}};
}

// The comments' texts in a copy of the film's project.sqlite taken alone,
// with no log beside it, as sqlite3 reads them.
inline std::set<std::string> commentsInTheFileAlone(const std::filesystem::path& film,
                                                    const std::filesystem::path& copy) {
  std::filesystem::create_directories(copy);
  std::filesystem::copy_file(film / "project.sqlite", copy / "project.sqlite");
  auto run = subprocess::runProgram({"sqlite3", (copy / "project.sqlite").string(),
                                     "SELECT json_extract(CAST(payload AS TEXT), '$.text') FROM comments"},
                                    "");
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<std::string> texts;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) texts.insert(line);
  return texts;
}

// The comments in a copy of the film's database file alone, which sqlite3
// finds whole.
inline std::set<std::string> commentsInAWholeFile(const std::filesystem::path& film,
                                                  const std::filesystem::path& copy) {
  auto texts = commentsInTheFileAlone(film, copy);
  auto check = subprocess::runProgram({"sqlite3", (copy / "project.sqlite").string(), "PRAGMA integrity_check"}, "");
  EXPECT_EQ(check.out, "ok\n") << check.err;
  return texts;
}

}  // namespace korvessan::testing
