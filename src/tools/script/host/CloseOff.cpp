#include "tools/script/host/ScriptHost.hpp"

#include <seccomp.h>

#include <fcntl.h>
#include <linux/prctl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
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

// The names of the system calls, looked up before the filter loads: the
// refusal below runs in a signal handler, where nothing may be allocated.
std::array<const char*, 1024> callNames{};

void nameCalls() {
  for (size_t call = 0; call < callNames.size(); ++call)
    if (!callNames[call]) callNames[call] = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, static_cast<int>(call));
}

void append(char*& at, const char* end, const char* text) {
  while (*text && at < end) *at++ = *text++;
}

// A refused call says which one it was on standard error, so the runner's
// "stopped without an answer" names it, then the process dies by SIGSYS
// all the same.
void refused(int, siginfo_t* info, void*) {
  char line[160];
  char* at = line;
  const char* end = line + sizeof line - 1;
  append(at, end, "Korvessan's sandbox refused the system call ");
  int call = info ? info->si_syscall : -1;
  if (call >= 0 && static_cast<size_t>(call) < callNames.size() && callNames[call]) {
    append(at, end, callNames[call]);
  } else {
    char digits[16];
    int n = 0;
    unsigned value = call < 0 ? 0u : static_cast<unsigned>(call);
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) && n < 15);
    append(at, end, "number ");
    while (n && at < end) *at++ = digits[--n];
  }
  append(at, end, ".\n");
  (void)!::write(2, line, static_cast<size_t>(at - line));
  // SIGSYS is held while this handler runs, so the filter's trap of the
  // next refused call (this one) ends the process by SIGSYS.
  ::signal(SIGSYS, SIG_DFL);
  ::raise(SIGSYS);
}

}  // namespace

std::optional<std::string> closeOff() {
  if (hasWritableCode()) return "the engine has writable code pages";
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return systemText(errno);

  nameCalls();
  struct sigaction trap {};
  trap.sa_sigaction = refused;
  trap.sa_flags = SA_SIGINFO;
  sigemptyset(&trap.sa_mask);
  if (::sigaction(SIGSYS, &trap, nullptr) != 0) return systemText(errno);

  std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_TRAP));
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

  // The engine's own threads: a helper that ended is started again later.
  // clone only with CLONE_THREAD and no new namespace; clone3 keeps its flags
  // in memory the filter can't read, so it answers "not implemented" and the
  // C library falls back to clone.
  constexpr scmp_datum_t namespaces =
      CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
  failures += seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | namespaces, CLONE_THREAD)) != 0;
  failures += seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) != 0;
  for (int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq)}) allow(call);

  // Threads wait and wake; clocks and sleeps.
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
