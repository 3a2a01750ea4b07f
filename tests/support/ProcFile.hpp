#pragma once

// Reading a process's /proc entry while it may be ending: the process can go
// between the open and the read, and that read fails with ESRCH. A stream
// would throw there; this reads it as nothing.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

// A process as its /proc entry shows it: its parent, its state letter and
// its arguments; none once it has gone.
struct ProcessInfo {
  pid_t pid;
  pid_t parent;
  char state;
  std::vector<std::string> argv;
};

inline std::optional<ProcessInfo> processInfo(pid_t pid) {
  const std::string stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 2));
  ProcessInfo info{pid, 0, '?', {}};
  rest >> info.state >> info.parent;
  std::string arg;
  for (char c : readProcFile("/proc/" + std::to_string(pid) + "/cmdline")) {
    if (c == '\0') {
      info.argv.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  return info;
}

inline std::vector<ProcessInfo> childrenOf(pid_t parent) {
  std::vector<ProcessInfo> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const auto name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    if (auto info = processInfo(pid_t(std::stol(name))); info && info->parent == parent) out.push_back(*info);
  }
  return out;
}

// Gone, or a zombie nobody is left to wait for.
inline bool isGone(pid_t pid) {
  auto info = processInfo(pid);
  return !info || info->state == 'Z' || info->state == 'X';
}

}  // namespace korvessan::testing
