#pragma once

// A session bus that takes connections and says nothing, as a stopped or
// wedged dbus-daemon does: a Unix socket of the test's own that accepts and
// never answers. Given a real bus's address, it is a late one instead: once
// the test calls `answer()`, every connection it holds, and every later one,
// is carried through to the real bus both ways, the bytes sent meanwhile
// first.

#include "support/BusSockets.hpp"
#include "support/TestFolder.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing {

class HeldBus {
public:
  explicit HeldBus(std::string real = {}) : real_(std::move(real)) {
    path_ = (folder_ / "bus").string();
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at = busSocketPlace(path_, false);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(listener_, 64), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~HeldBus() {
    ending_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    thread_.join();
    for (const auto& [client, upstream] : pairs_) {
      ::close(client);
      if (upstream >= 0) ::close(upstream);
    }
    ::close(listener_);
    ::close(wake_);
  }
  HeldBus(const HeldBus&) = delete;
  HeldBus& operator=(const HeldBus&) = delete;

  std::string address() const { return "unix:path=" + path_; }
  // From now on the real bus answers, for the connections held so far too.
  void answer() {
    answering_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
  }
  int taken() const { return taken_; }

private:
  void carry() {
    for (auto& [client, up] : pairs_)
      if (up < 0) up = connectToBus(real_);
  }

  // Moves what one side wrote to the other; false once either has closed.
  static bool pass(int from, int to) {
    char buffer[4096];
    const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    for (ssize_t done = 0; done < n;) {
      const ssize_t sent = ::send(to, buffer + done, std::size_t(n - done), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      done += sent;
    }
    return true;
  }

  void serve() {
    for (;;) {
      std::vector<pollfd> watched = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
      std::vector<std::pair<int, int>> order;
      for (const auto& [client, up] : pairs_)
        if (up >= 0) {
          watched.push_back({client, POLLIN, 0});
          watched.push_back({up, POLLIN, 0});
          order.emplace_back(client, up);
        }
      if (::poll(watched.data(), nfds_t(watched.size()), -1) < 0) continue;
      if (watched[0].revents) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
        if (ending_) return;
        carry();
        continue;
      }
      if (watched[1].revents) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          ++taken_;
          pairs_[client] = answering_ ? connectToBus(real_) : -1;
        }
      }
      for (std::size_t i = 0; i < order.size(); ++i) {
        const auto [client, up] = order[i];
        const bool fromClient = watched[2 + 2 * i].revents != 0, fromBus = watched[3 + 2 * i].revents != 0;
        if ((fromClient && !pass(client, up)) || (fromBus && !pass(up, client))) {
          ::close(client);
          ::close(up);
          pairs_.erase(client);
        }
      }
    }
  }

  TestFolder folder_;
  std::string real_;
  std::string path_;
  int listener_ = -1;
  int wake_ = ::eventfd(0, EFD_CLOEXEC);
  std::atomic<bool> answering_{false};
  std::atomic<bool> ending_{false};
  std::atomic<int> taken_{0};
  std::map<int, int> pairs_;
  std::thread thread_;
};

}  // namespace korvessan::testing
