#include "core/support/ThreadRoom.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace korvessan::ThreadRoom {

namespace {

std::mutex roomLock;
std::optional<std::optional<size_t>> known;

// The number after a status line's name, or none.
std::optional<unsigned long long> field(const std::string& line, std::string_view name) {
  if (line.rfind(name, 0) != 0) return std::nullopt;
  size_t at = name.size();
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), value);
  (void)end;
  if (error != std::errc()) return std::nullopt;
  return value;
}

// The kernel lets the first user, and one with CAP_SYS_ADMIN or
// CAP_SYS_RESOURCE, past the limit.
bool exempt() {
  if (::getuid() == 0) return true;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    unsigned long long caps = 0;
    size_t at = 7;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), caps, 16);
    (void)end;
    if (error != std::errc()) return false;
    return (caps & (1ull << 21)) || (caps & (1ull << 24));
  }
  return false;
}

// Every thread of every process of this user: the limit counts them all.
size_t threadsOfThisUser() {
  const uid_t me = ::getuid();
  size_t total = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    bool mine = false;
    for (std::string line; std::getline(status, line);) {
      if (auto uid = field(line, "Uid:")) mine = *uid == me;
      if (auto threads = field(line, "Threads:")) {
        if (mine) total += size_t(*threads);
        break;
      }
    }
  }
  return total;
}

std::optional<size_t> read() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || exempt()) return std::nullopt;
  const size_t used = threadsOfThisUser();
  return limit.rlim_cur > used ? size_t(limit.rlim_cur - used) : 0;
}

}  // namespace

std::optional<size_t> left() {
  std::lock_guard guard(roomLock);
  if (!known) known = read();
  return *known;
}

size_t share(size_t wanted, size_t parts) {
  const auto room = left();
  const size_t most = std::max<size_t>(1, wanted);
  if (!room) return most;
  return std::clamp<size_t>(*room / std::max<size_t>(1, parts), 1, most);
}

namespace {
thread_local std::uint64_t refusals = 0;
}  // namespace

std::uint64_t refusedHere() {
  return refusals;
}

void countRefusedHere() {
  ++refusals;
}

}  // namespace korvessan::ThreadRoom
