#include "tools/script/host/ScriptHost.hpp"

#include <seccomp.h>

#include <fcntl.h>
#include <linux/prctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace korvessan::ScriptHost {

namespace {

// Whether any mapping is writable and executable at once.
bool hasWritableCode() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 5) continue;
    std::string_view permissions(line.data() + space + 1, 4);
    if (permissions[1] == 'w' && permissions[2] == 'x') return true;
  }
  return false;
}

std::string systemText(int error) {
  const char* text = strerrordesc_np(error);
  return text ? text : "unknown error";
}

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

}  // namespace

std::optional<std::string> closeOff() {
  if (hasWritableCode()) return "the engine has writable code pages";
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return systemText(errno);

  std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_KILL_PROCESS));
  if (!filter) return "this system can't filter system calls";
  scmp_filter_ctx f = filter.get();
  if (seccomp_attr_set(f, SCMP_FLTATR_CTL_TSYNC, 1) != 0) return "this system can't filter system calls";

  int failures = 0;
  auto allow = [&](int call) { failures += seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0) != 0; };
  auto refuse = [&](int call) { failures += seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), call, 0) != 0; };

  // Standard input in, standard output and error out.
  failures += seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(read), 1, SCMP_A0(SCMP_CMP_EQ, 0)) != 0;
  failures += seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 1)) != 0;
  failures += seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 2)) != 0;
  // The engine wakes its own run loop through an event fd; nothing listens.
  failures += seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_GT, 2)) != 0;

  // Memory, never executable.
  for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
    failures += seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) != 0;
  for (int call : {SCMP_SYS(munmap), SCMP_SYS(madvise), SCMP_SYS(mremap), SCMP_SYS(brk)}) allow(call);

  // Threads already running wait and wake; clocks and sleeps.
  for (int call : {SCMP_SYS(futex), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep),
                   SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(sched_yield)})
    allow(call);

  // The parent watch, the way out, and signal returns and masks.
  for (int call :
       {SCMP_SYS(getppid), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask)})
    allow(call);

  // Harmless probes answered "not permitted": the engine's look at its own
  // memory footprint, the time zone's file looked at again, and scheduler changes.
  for (int call : {SCMP_SYS(pread64), SCMP_SYS(newfstatat), SCMP_SYS(sched_setaffinity), SCMP_SYS(sched_setscheduler),
                   SCMP_SYS(sched_setattr), SCMP_SYS(setpriority)})
    refuse(call);

  if (failures) return "this system can't filter system calls";
  if (int error = seccomp_load(f); error != 0) return systemText(-error);
  return std::nullopt;
}

}  // namespace korvessan::ScriptHost
