#include "core/support/ProcessGroups.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvessan::ProcessGroups {
namespace {

struct ProcStat {
  char state;
  long pgrp;
};

// The state letter and process group of /proc/<pid>/stat; none when it cannot be read.
std::optional<ProcStat> readStat(const char* pidText) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pidText);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[512];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  buf[n] = 0;
  // The command name may hold spaces and parentheses; the fields start after the last ')'.
  std::string_view s(buf, size_t(n));
  size_t close = s.rfind(')');
  if (close == std::string_view::npos || close + 2 >= s.size()) return std::nullopt;
  s.remove_prefix(close + 2);
  ProcStat st{s[0], 0};
  // state ppid pgrp
  size_t a = s.find(' ');
  if (a == std::string_view::npos) return std::nullopt;
  size_t b = s.find(' ', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  size_t c = s.find(' ', b + 1);
  std::string pg(s.substr(b + 1, c == std::string_view::npos ? std::string_view::npos : c - b - 1));
  long v = 0;
  for (char ch : pg) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
  }
  st.pgrp = v;
  return st;
}

bool isZombie(char state) {
  return state == 'Z' || state == 'X' || state == 'x';
}

// Whether any process of the group is more than a zombie; none when /proc cannot be read.
std::optional<bool> hasLiveMember(int32_t group) {
  DIR* d = ::opendir("/proc");
  if (!d) return std::nullopt;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    auto st = readStat(e->d_name);
    if (st && st->pgrp == group && !isZombie(st->state)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

void sleepMillis(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

bool isAlive(int32_t group) {
  if (group <= 0) return false;
  if (::kill(-group, 0) != 0 && errno != EPERM) return false;
  // A group of zombies only (children of a parent that does not reap) counts as gone.
  return hasLiveMember(group).value_or(true);
}

int openPidfd(int pid) {
  return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool signalPidfd(int pidfd, int signal) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

bool leaderRunning(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return r == 0;  // a pidfd turns readable when its process exits
}

bool mayDeliver(int32_t group, int leaderPidfd) {
  if (group <= 1 || group == ::getpgrp()) return false;
  if (leaderPidfd < 0 || leaderRunning(leaderPidfd)) return true;
  // The leader has ended. While any member of its group lives, its id stays
  // taken; a live process under that id now must therefore be another one.
  std::string pidText = std::to_string(group);
  auto st = readStat(pidText.c_str());
  return !st || isZombie(st->state);
}

void stop(int32_t group, const StopSteps& steps, int leaderPidfd) {
  using Clock = std::chrono::steady_clock;
  for (const auto& step : steps) {
    if (!mayDeliver(group, leaderPidfd) || !isAlive(group)) return;
    ::kill(-group, step.signal);
    // A wait that is not a finite positive number means no wait; a very long one is capped.
    double wait = std::isfinite(step.wait) && step.wait > 0 ? std::min(step.wait, 86'400.0) : 0.0;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    while (Clock::now() < deadline && isAlive(group)) sleepMillis(25);
  }
}

void stopAll(const std::vector<std::pair<int32_t, int>>& groups, const StopSteps& steps) {
  std::vector<std::thread> workers;
  workers.reserve(groups.size());
  for (const auto& [group, pidfd] : groups) {
    try {
      workers.emplace_back([&steps, group = group, pidfd = pidfd] { stop(group, steps, pidfd); });
    } catch (...) {
      stop(group, steps, pidfd);  // no thread to spare: this one waits in turn
    }
  }
  for (auto& w : workers) w.join();
}

}  // namespace korvessan::ProcessGroups
