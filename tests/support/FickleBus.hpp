#pragma once

// A session bus that answers some connections and not others: a Unix socket
// of the test's own that carries each connection, in the order they first
// speak, to a real dbus-daemon both ways until the `from`th (counted from 1),
// and from there on does the one thing it is told to instead:
// - `silent`: takes what is sent and says nothing;
// - `garbage`: answers the greeting with lines no bus would say, a few a
//   second, for as long as the connection stays;
// - `hugeHeaders`: agrees to the greeting, then answers with a message whose
//   header fields are announced at 100 MB and sent a few bytes at a time;
// - `closesMidCall`: agrees to the greeting, takes the first call and closes;
// - `answersHelloOnly`: agrees to the greeting, answers the bus's own Hello
//   with a name, then says nothing more, as a daemon stopped just then does.

#include "support/BusSockets.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing {

class FickleBus {
public:
  enum class Way { silent, garbage, hugeHeaders, closesMidCall, answersHelloOnly };

  // On a socket of its own in a folder of its own, or, `onLoopback`, on a
  // port of 127.0.0.1.
  FickleBus(std::string real, int from, Way way, bool onLoopback = false)
      : real_(std::move(real)), from_(from), way_(way) {
    if (onLoopback) {
      listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
      socklen_t length = sizeof at;
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length);
      address_ = "tcp:host=127.0.0.1,port=" + std::to_string(ntohs(at.sin_port));
    } else {
      const std::string path = (folder_ / "bus").string();
      listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un at = busSocketPlace(path, false);
      EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
      address_ = "unix:path=" + path;
    }
    EXPECT_EQ(::listen(listener_, 64), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~FickleBus() {
    ending_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    thread_.join();
    for (const auto& [fd, link] : links_) {
      ::close(fd);
      if (link.upstream >= 0) ::close(link.upstream);
    }
    ::close(listener_);
    ::close(wake_);
  }
  FickleBus(const FickleBus&) = delete;
  FickleBus& operator=(const FickleBus&) = delete;

  const std::string& address() const { return address_; }
  // Connections that spoke, and of them those it did its one thing to.
  int spoke() const { return spoke_; }
  int misled() const { return misled_; }

private:
  struct Link {
    // Its place among the connections that spoke; 0 until it has.
    int order = 0;
    int upstream = -1;
    std::string heard;
    bool begun = false;
    bool answered = false;
    std::size_t sentOfHeader = 0;
  };

  static bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }

  // A method return with 100 MB of header fields announced, little-endian.
  static std::string hugeHeader() {
    std::string h = {'l', 2, 0, 1};
    auto put32 = [&h](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) h += char((v >> (8 * i)) & 0xff);
    };
    put32(0);
    put32(1);
    put32(100u * 1024 * 1024);
    return h;
  }

  // The bus's answer to a Hello of serial `serial`, little-endian: the name ":1.7".
  static std::string helloAnswer(std::uint32_t serial) {
    std::string m = {'l', 2, 0, 1};
    auto put32 = [&m](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) m += char((v >> (8 * i)) & 0xff);
    };
    auto pad = [&m](std::size_t to) {
      while (m.size() % to) m += '\0';
    };
    const std::string name = ":1.7";
    put32(std::uint32_t(4 + name.size() + 1));
    put32(1);
    put32(0);  // the fields' length, set below
    auto text = [&](char code, char type, const std::string& value) {
      pad(8);
      m += code;
      m += char(1);
      m += type;
      m += '\0';
      if (type == 'g') {
        m += char(value.size());
      } else {
        pad(4);
        put32(std::uint32_t(value.size()));
      }
      m += value;
      m += '\0';
    };
    pad(8);
    m += char(5);
    m += char(1);
    m += 'u';
    m += '\0';
    put32(serial);
    text(6, 's', name);
    text(7, 's', "org.freedesktop.DBus");
    text(8, 'g', "s");
    const std::uint32_t fields = std::uint32_t(m.size() - 16);
    for (int i = 0; i < 4; ++i) m[std::size_t(12 + i)] = char((fields >> (8 * i)) & 0xff);
    pad(8);
    put32(std::uint32_t(name.size()));
    m += name;
    m += '\0';
    return m;
  }

  // What the greeting's lines ask, answered as a bus would; false to close.
  bool misbehave(int fd, Link& link) {
    if (way_ == Way::silent) return true;
    if (way_ == Way::garbage) return true;
    // The greeting's lines, up to BEGIN; after it, messages.
    for (;;) {
      if (link.begun) break;
      const std::size_t end = link.heard.find("\r\n");
      if (end == std::string::npos) return true;
      std::string line = link.heard.substr(0, end);
      link.heard.erase(0, end + 2);
      if (!line.empty() && line[0] == '\0') line.erase(0, 1);
      if (line.rfind("AUTH", 0) == 0) {
        if (!sendAll(fd, "OK 0123456789abcdef0123456789abcdef\r\n")) return false;
      } else if (line == "NEGOTIATE_UNIX_FD") {
        if (!sendAll(fd, "AGREE_UNIX_FD\r\n")) return false;
      } else if (line == "BEGIN") {
        link.begun = true;
      } else {
        if (!sendAll(fd, "ERROR\r\n")) return false;
      }
    }
    if (way_ == Way::closesMidCall) return link.heard.empty();
    if (way_ == Way::answersHelloOnly && !link.answered && link.heard.size() >= 16) {
      link.answered = true;
      std::uint32_t serial = 0;
      for (int i = 0; i < 4; ++i) serial |= std::uint32_t(std::uint8_t(link.heard[std::size_t(8 + i)])) << (8 * i);
      return sendAll(fd, helloAnswer(serial));
    }
    return true;
  }

  // A few bytes more of what it answers with, on its own time.
  bool dribble(int fd, Link& link) {
    if (way_ == Way::garbage) return sendAll(fd, std::string("\x07\xfe GARBLE ~~~ ", 15) + "\r\n");
    if (way_ == Way::hugeHeaders && link.begun) {
      if (link.sentOfHeader == 0) {
        link.sentOfHeader = 16;
        return sendAll(fd, hugeHeader());
      }
      link.sentOfHeader += 64;
      return sendAll(fd, std::string(64, '\0'));
    }
    return true;
  }

  void drop(int fd) {
    auto found = links_.find(fd);
    if (found == links_.end()) return;
    if (found->second.upstream >= 0) ::close(found->second.upstream);
    ::close(fd);
    links_.erase(found);
  }

  void serve() {
    auto lastDribble = std::chrono::steady_clock::now();
    for (;;) {
      std::vector<pollfd> watched = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
      std::vector<int> clients, ups;
      for (const auto& [fd, link] : links_) {
        watched.push_back({fd, POLLIN, 0});
        clients.push_back(fd);
      }
      for (const auto& [fd, link] : links_)
        if (link.upstream >= 0) {
          watched.push_back({link.upstream, POLLIN, 0});
          ups.push_back(fd);
        }
      if (::poll(watched.data(), nfds_t(watched.size()), 100) < 0) continue;
      if (watched[0].revents && ending_) return;
      if (watched[1].revents) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) links_[client] = Link{};
      }
      std::vector<int> gone;
      for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!watched[2 + i].revents) continue;
        const int fd = clients[i];
        Link& link = links_[fd];
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          gone.push_back(fd);
          continue;
        }
        if (link.order == 0) {
          link.order = ++spoke_;
          if (link.order < from_)
            link.upstream = connectToBus(real_);
          else
            ++misled_;
        }
        if (link.order < from_) {
          if (link.upstream < 0 || !sendAll(link.upstream, std::string(buffer, std::size_t(n)))) gone.push_back(fd);
          continue;
        }
        link.heard.append(buffer, std::size_t(n));
        if (!misbehave(fd, link)) gone.push_back(fd);
      }
      for (std::size_t i = 0; i < ups.size(); ++i) {
        if (!watched[2 + clients.size() + i].revents) continue;
        const int fd = ups[i];
        char buffer[4096];
        const ssize_t n = ::recv(links_[fd].upstream, buffer, sizeof buffer, 0);
        if (n <= 0 || !sendAll(fd, std::string(buffer, std::size_t(n)))) gone.push_back(fd);
      }
      if (std::chrono::steady_clock::now() - lastDribble >= std::chrono::milliseconds(100)) {
        lastDribble = std::chrono::steady_clock::now();
        for (auto& [fd, link] : links_)
          if (link.order >= from_ && !dribble(fd, link)) gone.push_back(fd);
      }
      for (const int fd : gone) drop(fd);
    }
  }

  TestFolder folder_;
  std::string real_;
  int from_;
  Way way_;
  std::string address_;
  int listener_ = -1;
  int wake_ = ::eventfd(0, EFD_CLOEXEC);
  std::atomic<bool> ending_{false};
  std::atomic<int> spoke_{0};
  std::atomic<int> misled_{0};
  std::map<int, Link> links_;
  std::thread thread_;
};

}  // namespace korvessan::testing
