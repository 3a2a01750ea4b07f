#pragma once

// Runs a program over pipes: feeds it standard input, collects standard
// output and standard error, and waits for its exit.

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvessan::subprocess {

struct Finished {
  std::string out;
  std::string err;
  int status = -1;     // exit status, or -1 when it did not exit normally
  long peakBytes = 0;  // the program's peak resident size
};

// With `answers`, standard input stays open after the input until that many
// lines have come out, as a client waiting for its answers keeps it: a server
// may cancel what still runs once its input ends.
// Writes everything to `fd`; false once the reader has gone.
inline bool writeAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The same with the input made as it is written: `feed` writes it to the
// descriptor it is given, so an input larger than memory can be streamed.
inline Finished runProgram(const std::vector<std::string>& argv, const std::function<void(int fd)>& feed,
                           size_t answers = 0) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) ADD_FAILURE() << "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  Finished result;
  if (spawned != 0) {
    ADD_FAILURE() << "could not start " << argv[0];
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  // The writer runs alone so a chatty program never blocks on a full pipe.
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([fd = in[1], &feed, answers] {
    feed(fd);
    if (answers == 0) ::close(fd);
  });
  bool inputOpen = answers > 0;
  const auto endInput = [&] {
    if (!inputOpen) return;
    writer.join();
    ::close(in[1]);
    inputOpen = false;
  };
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        if (i == 0 && inputOpen && size_t(std::count(result.out.begin(), result.out.end(), '\n')) >= answers)
          endInput();
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (inputOpen)
    endInput();
  else if (writer.joinable())
    writer.join();
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peakBytes = usage.ru_maxrss * 1024;
  return result;
}

inline Finished runProgram(const std::vector<std::string>& argv, const std::string& input, size_t answers = 0) {
  return runProgram(
      argv, [&input](int fd) { writeAll(fd, input.data(), input.size()); }, answers);
}

// A folder made for one test, removed with everything in it afterwards.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = "/tmp/korvessan-test-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : "";
    if (path_.empty()) ADD_FAILURE() << "mkdtemp failed";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

}  // namespace korvessan::subprocess
