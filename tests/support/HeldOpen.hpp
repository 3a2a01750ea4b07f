#pragma once

// A reading held at the moment it opens one file by its name, while the test
// puts something else there: what was checked before the opening may not be
// what is opened.

#include "HeldCalls.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace korvessan::testing {

// The path an open call held in `child` names.
inline std::string pathOpened(pid_t child, const seccomp_notif& asked) {
  bool atFolder = asked.data.nr == __NR_openat || asked.data.nr == __NR_openat2;
  const uint64_t at = atFolder ? asked.data.args[1] : asked.data.args[0];
  const int memory = ::open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return {};
  char path[4096];
  const ssize_t n = ::pread(memory, path, sizeof path, off_t(at));
  ::close(memory);
  return n > 0 ? std::string(path, ::strnlen(path, size_t(n))) : std::string();
}

// What `work` says in a child process, held as it opens `file` while `swap`
// puts something else at that name; every other opening goes on at once.
// "the reading waited for good" when it is still at it after a minute.
inline std::string saidWhenSwappedAtOpen(const std::filesystem::path& file, const std::function<std::string()>& work,
                                         const std::function<void()>& swap) {
  int channel[2];
  int out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    return "no channel";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::close(out[0]);
    if (!holdCalls(channel[1], {
#ifdef __NR_open
                                   __NR_open,
#endif
                                   __NR_openat, __NR_openat2}))
      ::_exit(2);
    std::string said = work();
    said += '\n';
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  ::close(out[1]);
  const int listener = child > 0 ? listenerFrom(channel[0]) : -1;
  ::close(channel[0]);
  std::string said;
  bool swapped = false, ended = false;
  seccomp_notif asked{};
  bool held = listener >= 0 && ::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &asked) == 0;
  // A reading still at it after a minute waits for good.
  for (int waited = 0; listener >= 0 && waited < 600 && !ended;) {
    if (held) {
      if (!swapped && pathOpened(child, asked) == file.string()) {
        swap();
        swapped = true;
      }
      seccomp_notif_resp answer{};
      answer.id = asked.id;
      answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
      held = false;
    }
    pollfd ready[2] = {{out[0], POLLIN, 0}, {listener, POLLIN, 0}};
    if (::poll(ready, 2, 100) <= 0) {
      ++waited;
      continue;
    }
    if (ready[1].revents & POLLIN) {
      asked = {};
      held = ::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &asked) == 0;
    }
    if (ready[0].revents & (POLLIN | POLLHUP)) {
      char chunk[4096];
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n > 0) said.append(chunk, size_t(n));
      ended = n <= 0 || said.ends_with('\n');
    }
  }
  if (listener < 0)
    said = "the reading wasn't held at its openings";
  else if (!ended)
    said = "the reading waited for good";
  else if (!swapped)
    said = file.filename().string() + " was never opened";
  if (said.ends_with('\n')) said.pop_back();
  if (listener >= 0) ::close(listener);
  ::close(out[0]);
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return said;
}

}  // namespace korvessan::testing
