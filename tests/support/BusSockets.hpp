#pragma once

// The Unix sockets of the tests' stand-in buses: a place to bind or connect
// to, and a connection to a real bus from its address.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace korvessan::testing {

inline sockaddr_un busSocketPlace(const std::string& name, bool abstract) {
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  std::memcpy(at.sun_path + (abstract ? 1 : 0), name.data(),
              std::min(name.size(), sizeof at.sun_path - 1 - (abstract ? 1 : 0)));
  return at;
}

// A connection to the bus at a "unix:path=" or "unix:abstract=" address; -1 where none.
inline int connectToBus(const std::string& address) {
  std::string rest = address.substr(address.find(':') + 1);
  rest = rest.substr(0, rest.find(','));
  const bool abstract = rest.rfind("abstract=", 0) == 0;
  const std::string name = rest.substr(rest.find('=') + 1);
  sockaddr_un at = busSocketPlace(name, abstract);
  // An abstract name has no ending zero; a path has one.
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace korvessan::testing
