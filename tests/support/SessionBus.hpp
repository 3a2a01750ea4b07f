#pragma once

// A private session bus for one test: dbus-daemon in its own process group,
// its address read from its first line; paused and resumed when a test
// asks; stopped at the end.

#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace korvessan::testing {

// One line from `fd`, waiting at most `limit`; empty when none came.
inline std::string readLine(int fd, std::chrono::milliseconds limit) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (::poll(&p, 1, int(std::max<long long>(1, left.count()))) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

class SessionBus {
public:
  SessionBus() {
    ChildLaunch how;
    how.program = "dbus-daemon";
    how.arguments = {"--session", "--nofork", "--print-address=1"};
    how.errors = ChildStream::null;
    daemon_ = ChildProcesses::launch(how);
    address_ = readLine(daemon_.output(), std::chrono::seconds(30));
    EXPECT_FALSE(address_.empty()) << "dbus-daemon gave no address";
  }
  ~SessionBus() {
    if (paused_) resume();
    ChildProcesses::stop(daemon_.pid(), ChildProcesses::firmly);
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  const std::string& address() const { return address_; }
  // The daemon stopped where it stands, as a wedged one is, and let go on.
  void pause() {
    daemon_.signal(SIGSTOP);
    paused_ = true;
  }
  void resume() {
    daemon_.signal(SIGCONT);
    paused_ = false;
  }

private:
  ChildProcess daemon_{nullptr};
  std::string address_;
  bool paused_ = false;
};

}  // namespace korvessan::testing
