#include "core/support/ChildProcesses.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/CrashHandler.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/ProcessEnding.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>

#include <fmt/format.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace korvessan {

struct ChildProcess::State {
  pid_t pid = -1;
  std::string name;  // the program's file name, for its crash file
  int pidfd = -1;
  int in = -1, out = -1, err = -1;
  mutable std::mutex mutex;
  mutable std::condition_variable ended;
  std::optional<ChildTermination> termination;
  // Stopped by stopAll: the program's own ending, not the child's failure.
  std::atomic<bool> stoppedByEnding{false};

  ~State() {
    for (int fd : {pidfd, in, out, err})
      if (fd >= 0) ::close(fd);
  }
};

namespace {

using State = ChildProcess::State;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A start refused for `error`: a shortage where the machine had no room,
// and one of threads where a limit on tasks let no process start (the
// user's on its processes, of which the kernel keeps no count, or a
// control group's), so that it is answered as such whichever call met it.
[[noreturn]] void refuseStart(int error, std::string message) {
  if (error == EAGAIN)
    throw ChildProcesses::LaunchShortage("threads_unavailable", std::move(message) + " Try again in a moment.", error);
  if (error == ENOMEM || error == EMFILE || error == ENFILE)
    throw ChildProcesses::LaunchShortage("program_not_started", std::move(message), error);
  throw KorvessanError("program_not_started", std::move(message));
}

// ---------- the registry ----------

struct Registry {
  std::mutex mutex;
  // Group id → its leader, so a stop can tell our group from a reused id.
  std::map<int32_t, std::shared_ptr<State>> groups;
  int reaper = -1;
  pid_t reaperPid = -1;
  // The threads between their last look at the ending and their child's
  // registration: the ending's sweep finds their children through them.
  std::mutex launchingMutex;
  std::set<pid_t> launching;
};

Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// Marks this thread as launching until it goes. Marked before the look at the
// ending: a sweep that began the ending then either finds the mark or the
// launch sees the ending and starts nothing.
class LaunchMark {
public:
  LaunchMark() : thread_(::gettid()) {
    auto& r = registry();
    std::lock_guard g(r.launchingMutex);
    r.launching.insert(thread_);
  }
  ~LaunchMark() {
    auto& r = registry();
    std::lock_guard g(r.launchingMutex);
    r.launching.erase(thread_);
  }
  LaunchMark(const LaunchMark&) = delete;
  LaunchMark& operator=(const LaunchMark&) = delete;

private:
  pid_t thread_;
};

struct Unregistered {
  pid_t pid;
  pid_t group;
};

// The live children of `thread` in our own session that no one has
// registered: a launch's child whose spawn has not returned yet (its program
// not yet begun, or held up) is one. The reaper and a program started to
// live on by itself (its own session) are not.
std::vector<Unregistered> unregisteredChildrenOf(pid_t thread, const std::set<int32_t>& registered, pid_t reaper) {
  std::vector<Unregistered> found;
  std::ifstream list("/proc/self/task/" + std::to_string(thread) + "/children");
  const pid_t session = ::getsid(0);
  for (pid_t pid; list >> pid;) {
    if (pid == reaper || registered.count(pid)) continue;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(statFile, line)) continue;
    const size_t after = line.rfind(')');
    if (after == std::string::npos) continue;
    std::istringstream rest(line.substr(after + 2));
    char state = 0;
    pid_t parent = 0, group = 0, itsSession = 0;
    if (!(rest >> state >> parent >> group >> itsSession) || state == 'Z' || itsSession != session) continue;
    found.push_back({pid, group});
  }
  return found;
}

// Writes one protocol line; a reaper that is gone is ignored, and the closed
// pipe raises no SIGPIPE (it is blocked on this thread and consumed).
void tell(int fd, std::string line) {
  if (fd < 0) return;
  line += '\n';
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  ssize_t n;
  do n = ::write(fd, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EPIPE) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool stateRunning(const State& s) {
  {
    std::lock_guard g(s.mutex);
    if (s.termination) return false;
  }
  return s.pidfd >= 0 && ProcessGroups::leaderRunning(s.pidfd);
}

// Stops a group whose leader has ended, away from the caller's thread.
void stopInBackground(std::shared_ptr<State> leader) {
  try {
    std::thread([leader] { ProcessGroups::stop(leader->pid, ChildProcesses::firmly, leader->pidfd); }).detach();
  } catch (...) {
    ProcessGroups::stop(leader->pid, ChildProcesses::firmly, leader->pidfd);
  }
}

void forget(const State& s) {
  auto& r = registry();
  std::lock_guard g(r.mutex);
  // Only a registered group has its end told, so each group ends once on the wire.
  if (r.groups.erase(s.pid) == 1) tell(r.reaper, "-" + std::to_string(s.pid));
}

// The child's own children may still run in its group.
void stopLeftovers(const std::shared_ptr<State>& s) {
  if (ProcessGroups::mayDeliver(s->pid, s->pidfd) && ProcessGroups::isAlive(s->pid)) stopInBackground(s);
}

void endedState(const std::shared_ptr<State>& s) {
  if (s->pid < 1) return;
  forget(*s);
  stopLeftovers(s);
}

// ---------- reaping ----------

// One thread waits on every child's pidfd and reaps it the moment it exits.
class Watcher {
public:
  static Watcher& shared() {
    static auto* w = new Watcher;
    return *w;
  }

  void watch(std::shared_ptr<State> s) {
    {
      std::lock_guard g(mutex_);
      watched_[s->pidfd] = s;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = s->pidfd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, s->pidfd, &ev);
  }

private:
  Watcher() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    std::thread([this] { loop(); }).detach();
  }

  void loop() {
    std::array<epoll_event, 16> events;
    for (;;) {
      int n = ::epoll_wait(epoll_, events.data(), int(events.size()), -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      for (int i = 0; i < n; ++i) reap(events[size_t(i)].data.fd);
    }
  }

  void reap(int pidfd) {
    std::shared_ptr<State> s;
    {
      std::lock_guard g(mutex_);
      auto it = watched_.find(pidfd);
      if (it == watched_.end()) return;
      s = it->second;
      watched_.erase(it);
    }
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, pidfd, nullptr);
    siginfo_t info{};
    int r;
    do r = ::waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED);
    while (r < 0 && errno == EINTR);
    ChildTermination t{ChildTermination::Reason::exit, -1};
    if (r == 0) {
      bool bySignal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
      t = {bySignal ? ChildTermination::Reason::signal : ChildTermination::Reason::exit, info.si_status};
    }
    // Forgotten before anyone hears of the end: a waiter that finds the
    // termination already set returns without waiting for the notify.
    forget(*s);
    // Linux writes no crash file for a child; its launcher does.
    if (t.reason == ChildTermination::Reason::signal) CrashHandler::childCrashed(s->name, s->pid, t.status);
    {
      std::lock_guard g(s->mutex);
      s->termination = t;
    }
    s->ended.notify_all();
    stopLeftovers(s);
  }

  int epoll_ = -1;
  std::mutex mutex_;
  std::map<int, std::shared_ptr<State>> watched_;
};

// ---------- launching ----------

const char* const kAllowed[] = {
    "PATH",
    "HOME",
    "USER",
    "LOGNAME",
    "SHELL",
    "LANG",
    "LANGUAGE",
    "TZ",
    "TMPDIR",
    "TERM",
    "XDG_RUNTIME_DIR",
    "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME",
    "XDG_DATA_HOME",
    "XDG_STATE_HOME",
    "XDG_CONFIG_DIRS",
    "XDG_DATA_DIRS",
    "KORVESSAN_TESTING",
    "KORVESSAN_LOG_DIR",
    "KORVESSAN_CACHE_DIR",
    "KORVESSAN_TOOLS_DIR",
    "KORVESSAN_SOUND_MODEL",
    // A sanitized build's children stop and report as their starter does.
    "ASAN_OPTIONS",
    "UBSAN_OPTIONS",
    "LSAN_OPTIONS",
};

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    closeFd(read);
    closeFd(write);
  }
};

class SpawnSetup {
public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

void connectStream(SpawnSetup& setup, ChildStream how, int target, Pipe& pipe, bool childReads) {
  switch (how) {
    case ChildStream::inherit:
      break;
    case ChildStream::output:
      if (target != 2) throw KorvessanError("program_not_started", "Only a program’s errors can join its output.");
      break;
    case ChildStream::null:
      posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", childReads ? O_RDONLY : O_WRONLY, 0);
      break;
    case ChildStream::pipe: {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) {
        const int error = errno;
        refuseStart(error, fmt::format("A pipe for a program couldn’t be made: {}.", std::strerror(error)));
      }
      pipe.read = fds[0];
      pipe.write = fds[1];
      posix_spawn_file_actions_adddup2(&setup.actions, childReads ? pipe.read : pipe.write, target);
      break;
    }
  }
}

// The last `count` characters (code points) of UTF-8 text.
std::string tailOf(std::string_view text, size_t count) {
  size_t from = text.size();
  for (size_t seen = 0; from > 0 && seen < count;) {
    --from;
    if ((static_cast<unsigned char>(text[from]) & 0xC0) != 0x80) ++seen;  // a character starts here
  }
  return std::string(text.substr(from));
}

}  // namespace

// ---------- the handle ----------

pid_t ChildProcess::pid() const {
  return state_ ? state_->pid : -1;
}
int ChildProcess::pidfd() const {
  return state_ ? state_->pidfd : -1;
}
bool ChildProcess::stoppedByEnding() const {
  return state_ && state_->stoppedByEnding.load();
}

bool ChildProcess::isRunning() const {
  return state_ && stateRunning(*state_);
}

std::optional<ChildTermination> ChildProcess::termination() const {
  if (!state_) return std::nullopt;
  std::lock_guard g(state_->mutex);
  return state_->termination;
}

ChildTermination ChildProcess::wait() const {
  std::unique_lock g(state_->mutex);
  state_->ended.wait(g, [&] { return state_->termination.has_value(); });
  return *state_->termination;
}

std::optional<ChildTermination> ChildProcess::waitFor(std::chrono::milliseconds limit) const {
  std::unique_lock g(state_->mutex);
  state_->ended.wait_for(g, limit, [&] { return state_->termination.has_value(); });
  return state_->termination;
}

bool ChildProcess::signal(int sig) const {
  return state_ && state_->pidfd >= 0 && ProcessGroups::signalPidfd(state_->pidfd, sig);
}

int ChildProcess::input() const {
  return state_ ? state_->in : -1;
}
int ChildProcess::output() const {
  return state_ ? state_->out : -1;
}
int ChildProcess::errors() const {
  return state_ ? state_->err : -1;
}
void ChildProcess::closeInput() const {
  if (state_) closeFd(state_->in);
}

std::pair<std::string, std::string> ChildProcess::readAll() const {
  std::pair<std::string, std::string> result;
  if (!state_) return result;
  std::array<char, 65536> buf;
  for (;;) {
    std::vector<pollfd> fds;
    if (state_->out >= 0) fds.push_back({state_->out, POLLIN, 0});
    if (state_->err >= 0) fds.push_back({state_->err, POLLIN, 0});
    if (fds.empty()) break;
    if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (const auto& p : fds) {
      if (!p.revents) continue;
      ssize_t n = ::read(p.fd, buf.data(), buf.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      bool isOut = p.fd == state_->out;
      if (n <= 0) {
        closeFd(isOut ? state_->out : state_->err);
      } else {
        (isOut ? result.first : result.second).append(buf.data(), size_t(n));
      }
    }
  }
  return result;
}

// ---------- the registry's operations ----------

namespace ChildProcesses {

const StopSteps gently = {{SIGINT, 4}, {SIGTERM, 2}, {SIGKILL, 0}};
const StopSteps firmly = {{SIGTERM, 2}, {SIGKILL, 0}};

std::map<std::string, std::string> allowedEnvironment(const std::vector<std::string>& alsoPass) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(entry.substr(0, eq));
    bool pass = name.rfind("LC_", 0) == 0;
    for (const char* allowed : kAllowed) pass = pass || name == allowed;
    for (const auto& extra : alsoPass) pass = pass || name == extra;
    if (pass) env[name] = std::string(entry.substr(eq + 1));
  }
  if (!env.count("PATH")) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  return env;
}

bool launchShortage(const KorvessanError& error) {
  return dynamic_cast<const LaunchShortage*>(&error) != nullptr;
}

ChildProcess launch(const ChildLaunch& how) {
  if (how.program.empty()) throw KorvessanError("program_not_started", "No program was named to start.");
  // The ending stops every program it finds; none is begun after it.
  if (ProcessEnding::begun())
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is ending, so no program is started.");
  SpawnSetup setup;
  Pipe in, out, err;
  connectStream(setup, how.input, 0, in, true);
  connectStream(setup, how.output, 1, out, false);
  connectStream(setup, how.errors, 2, err, false);
  if (how.errors == ChildStream::output) {
    if (how.output != ChildStream::pipe)
      throw KorvessanError("program_not_started", "A program’s errors can join only an output pipe.");
    posix_spawn_file_actions_adddup2(&setup.actions, out.write, 2);
  }
  if (how.workingDirectory) posix_spawn_file_actions_addchdir_np(&setup.actions, how.workingDirectory->c_str());
  // Handed-on descriptors are first moved above every target, so placing one
  // never overwrites another still to be placed.
  std::vector<int> carried;
  struct Closer {
    std::vector<int>& fds;
    ~Closer() {
      for (int fd : fds) closeFd(fd);
    }
  } closer{carried};
  const int first = 3, above = first + int(how.descriptors.size()) + 3;
  for (int fd : how.descriptors) {
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, above);
    if (high < 0) {
      const int error = errno;
      refuseStart(error, fmt::format("A descriptor for a program couldn’t be kept: {}.", std::strerror(error)));
    }
    carried.push_back(high);
  }
  for (size_t i = 0; i < carried.size(); ++i)
    posix_spawn_file_actions_adddup2(&setup.actions, carried[i], first + int(i));
  // Nothing of ours beyond the three streams and those handed on reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, first + int(carried.size()));

  // Its own group, default signal handling, nothing blocked.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  auto env = how.exactEnvironment ? how.environment : allowedEnvironment(how.passEnvironment);
  if (!how.exactEnvironment)
    for (const auto& [k, v] : how.environment) env[k] = v;
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argText{how.program};
  argText.insert(argText.end(), how.arguments.begin(), how.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  // From the last look at the ending until the child is registered, so the
  // ending's sweep can't miss it.
  LaunchMark mark;
  if (ProcessEnding::begun())
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is ending, so no program is started.");
  pid_t pid = -1;
  bool search = how.program.find('/') == std::string::npos;
  int rc = search ? posix_spawnp(&pid, how.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
                  : posix_spawn(&pid, how.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) refuseStart(rc, fmt::format("The program {} couldn’t be started: {}.", how.program, std::strerror(rc)));

  auto state = std::make_shared<State>();
  state->pid = pid;
  state->name = std::filesystem::path(how.program).filename().string();
  // Our child stays unreaped until the watcher takes it, so this pidfd is its own.
  state->pidfd = ProcessGroups::openPidfd(pid);
  if (state->pidfd < 0) {
    // Without a pidfd we cannot watch it; reap it here so no zombie is left.
    const int error = errno;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    refuseStart(error, fmt::format("The program {} couldn’t be watched: {}.", how.program, std::strerror(error)));
  }
  std::swap(state->in, in.write);
  std::swap(state->out, out.read);
  std::swap(state->err, err.read);
  ChildProcess child(state);
  started(child);
  Watcher::shared().watch(state);
  // Begun while this one started: the ending's sweep may have missed it.
  if (ProcessEnding::begun()) ::kill(-pid, SIGKILL);
  return child;
}

ChildRun run(const ChildLaunch& how) {
  ChildProcess child = launch(how);
  child.closeInput();
  auto [output, errors] = child.readAll();
  return {child.wait(), std::move(output), std::move(errors)};
}

void started(const ChildProcess& child) {
  const auto& s = child.state();
  if (!s || s->pid < 1) return;
  auto& r = registry();
  std::lock_guard g(r.mutex);
  if (!stateRunning(*s)) return;
  r.groups[s->pid] = s;
  tell(r.reaper, "+" + std::to_string(s->pid));
}

void ended(const ChildProcess& child) {
  if (child.state()) endedState(child.state());
}

void failed(std::string_view name, const ChildProcess* child, std::string_view output) {
  std::string reason = "failed";
  if (child && !child->isRunning()) {
    if (auto t = child->termination()) {
      reason = t->reason == ChildTermination::Reason::signal ? fmt::format("was killed by signal {}", t->status)
                                                             : fmt::format("exited with status {}", t->status);
    }
  }
  // A child that said nothing leaves the line at what happened to it.
  if (output.find_first_not_of(" \t\r\n") == std::string_view::npos)
    KorvessanLog::error(fmt::format("{} {}.", name, reason), "programs");
  else
    KorvessanLog::error(fmt::format("{} {}: {}", name, reason, tailOf(output, 800)), "programs");
}

bool isAlive(int32_t group) {
  return ProcessGroups::isAlive(group);
}

void stop(int32_t group, const StopSteps& steps) {
  std::shared_ptr<State> leader;
  {
    auto& r = registry();
    std::lock_guard g(r.mutex);
    if (auto it = r.groups.find(group); it != r.groups.end()) leader = it->second;
  }
  ProcessGroups::stop(group, steps, leader ? leader->pidfd : -1);
}

std::set<int32_t> running() {
  auto& r = registry();
  std::lock_guard g(r.mutex);
  std::set<int32_t> out;
  for (const auto& [group, _] : r.groups) out.insert(group);
  return out;
}

namespace {

// The children of the launches under way when the ending began. A launch
// still spawning is waited for a moment, not for good: a spawn is quick, and
// one held up (its child stopped before its program began) has its child
// already, which is stopped from here.
std::vector<Unregistered> childrenOfLaunchesUnderWay() {
  auto& r = registry();
  constexpr auto patience = std::chrono::seconds(1);
  const auto until = std::chrono::steady_clock::now() + patience;
  std::vector<Unregistered> found;
  for (;;) {
    std::set<pid_t> threads;
    {
      std::lock_guard g(r.launchingMutex);
      threads = r.launching;
    }
    std::set<int32_t> registered;
    pid_t reaper = -1;
    {
      std::lock_guard g(r.mutex);
      for (const auto& [group, _] : r.groups) registered.insert(group);
      reaper = r.reaperPid;
    }
    found.clear();
    bool allSpawned = true;
    for (pid_t thread : threads) {
      auto children = unregisteredChildrenOf(thread, registered, reaper);
      allSpawned = allSpawned && !children.empty();
      found.insert(found.end(), children.begin(), children.end());
    }
    if (allSpawned || std::chrono::steady_clock::now() >= until) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void stopAll(const StopSteps& steps) {
  auto& r = registry();
  // Launches under way when the ending began register before it is swept,
  // or are stopped through their threads.
  std::vector<Unregistered> underWay;
  if (ProcessEnding::begun()) underWay = childrenOfLaunchesUnderWay();
  std::map<int32_t, std::shared_ptr<State>> copy;
  {
    std::lock_guard g(r.mutex);
    copy = r.groups;
  }
  if (copy.empty() && underWay.empty()) return;
  std::vector<std::pair<int32_t, int>> targets;
  for (const auto& [group, leader] : copy) {
    if (leader) leader->stoppedByEnding = true;
    targets.emplace_back(group, leader ? leader->pidfd : -1);
  }
  std::vector<int> opened;
  for (const auto& child : underWay) {
    if (copy.count(child.pid)) continue;
    const int pidfd = ProcessGroups::openPidfd(child.pid);
    if (pidfd < 0) continue;
    opened.push_back(pidfd);
    // Not yet in a group of its own, so still in ours: it alone is ended.
    if (child.group != child.pid)
      ProcessGroups::signalPidfd(pidfd, SIGKILL);
    else
      targets.emplace_back(child.pid, pidfd);
  }
  ProcessGroups::stopAll(targets, steps);
  for (int fd : opened) ::close(fd);
  std::lock_guard g(r.mutex);
  // A group that ended on its own meanwhile has already been told.
  for (const auto& [group, _] : copy)
    if (r.groups.erase(group) == 1) tell(r.reaper, "-" + std::to_string(group));
}

void connectReaper(int fd) {
  // The reaper must see the end of its input when we go: no child may hold this end.
  if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  auto& r = registry();
  std::lock_guard g(r.mutex);
  r.reaper = fd;
  for (const auto& [group, _] : r.groups) tell(fd, "+" + std::to_string(group));
}

ChildProcess startReaper(const std::filesystem::path& executable) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw KorvessanError("program_not_started",
                         fmt::format("A pipe for the reaper couldn’t be made: {}.", std::strerror(errno)));
  Pipe input;
  input.read = fds[0];
  input.write = fds[1];

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, input.read, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  // Born with the signals it ignores blocked, so none reaches it before it
  // has set them aside.
  sigset_t deaf;
  sigemptyset(&deaf);
  for (int sig : {SIGINT, SIGHUP, SIGQUIT}) sigaddset(&deaf, sig);
  posix_spawnattr_setsigmask(&setup.attr, &deaf);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  auto env = allowedEnvironment();
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = executable.string(), mode = "reap";
  char* argv[] = {program.data(), mode.data(), nullptr};

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv, envp.data());
  if (rc != 0)
    throw KorvessanError("program_not_started", fmt::format("The reaper couldn’t be started: {}.", std::strerror(rc)));
  auto state = std::make_shared<State>();
  state->pid = pid;
  state->pidfd = ProcessGroups::openPidfd(pid);
  if (state->pidfd >= 0) Watcher::shared().watch(state);
  {
    auto& r = registry();
    std::lock_guard g(r.mutex);
    r.reaperPid = pid;
  }
  int writeEnd = input.write;
  input.write = -1;
  connectReaper(writeEnd);
  return ChildProcess(state);
}

std::optional<std::string> workingDirectory(pid_t pid) {
  if (pid < 1) return std::nullopt;
  std::array<char, 4096> buf;
  std::string link = "/proc/" + std::to_string(pid) + "/cwd";
  ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
  if (n <= 0 || size_t(n) >= buf.size()) return std::nullopt;
  return std::string(buf.data(), size_t(n));
}

}  // namespace ChildProcesses
}  // namespace korvessan
