#pragma once

// Reading a process's /proc entry while it may be ending: the process can go
// between the open and the read, and that read fails with ESRCH. A stream
// would throw there; this reads it as nothing.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace korvessan::testing {

inline std::string readProcFile(const std::filesystem::path& p) {
  std::string out;
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, size_t(n));
  }
  ::close(fd);
  return out;
}

}  // namespace korvessan::testing
