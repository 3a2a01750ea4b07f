#include "core/support/ThreadRoom.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::ThreadRoom {

namespace {

// The last reading of the limits: what they were (a key that changes with
// any of them), and the room they left the process then.
struct Reading {
  std::string limits;
  std::optional<size_t> room;
  std::uint64_t refusals = 0;
  // When the limits were last looked at: the loops that ask for their share
  // many times a second look at most ten times.
  std::chrono::steady_clock::time_point looked;
};
// Never freed: a pool may ask for its share while the process's statics
// are torn down.
struct Known {
  std::mutex lock;
  std::optional<Reading> reading;
};
Known& known() {
  static auto* state = new Known;
  return *state;
}
// Thread starts refused to the process so far: each asks for a new reading.
std::atomic<std::uint64_t> refusedAll{0};
// Those refused to this thread (trivially destroyed: no exit handler to register).
thread_local std::uint64_t refusedHere = 0;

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

// This process's threads: they count against every limit that holds it,
// and its pools give them back as they go idle.
size_t threadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (auto threads = field(line, "Threads:")) return size_t(*threads);
  return 1;
}

std::optional<size_t> userLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || exempt()) return std::nullopt;
  const size_t used = threadsOfThisUser();
  return limit.rlim_cur > used ? size_t(limit.rlim_cur - used) : 0;
}

std::optional<size_t> tightest(std::optional<size_t> a, std::optional<size_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The whole number a control group's file holds; none for "max", or a file
// that isn't there or can't be read.
std::optional<unsigned long long> number(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// A path of /proc/self/mountinfo, its octal escapes ("\040" a space) read.
std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

struct Mount {
  std::string root, point;
};

// Where the pids hierarchy (cgroup v1: its super options name "pids") and
// the unified one (cgroup v2) are mounted.
std::pair<std::optional<Mount>, std::optional<Mount>> groupMounts(const std::filesystem::path& system) {
  std::optional<Mount> v1, v2;
  std::ifstream mounts(system / "proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    // "44 36 0:40 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids"
    std::istringstream fields(line);
    std::string id, parent, device, root, point, field;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    while (fields >> field && field != "-") {
    }
    std::string type, source, options;
    if (!(fields >> type >> source >> options)) continue;
    if (type == "cgroup2" && !v2) v2 = Mount{unescaped(root), unescaped(point)};
    if (type != "cgroup" || v1) continue;
    std::istringstream each(options);
    for (std::string option; std::getline(each, option, ',');)
      if (option == "pids") v1 = Mount{unescaped(root), unescaped(point)};
  }
  return {v1, v2};
}

// The folder of `group` in its mount, and the mount's own folder.
std::pair<std::filesystem::path, std::filesystem::path> groupFolder(const std::filesystem::path& system,
                                                                    const Mount& mount, const std::string& group) {
  namespace fs = std::filesystem;
  // A mount of part of the hierarchy (a container's) starts at its root.
  std::string under = group;
  if (mount.root != "/" && under.rfind(mount.root, 0) == 0) under = under.substr(mount.root.size());
  const fs::path top = (system / fs::path(mount.point).relative_path()).lexically_normal();
  fs::path at = (top / fs::path(under).relative_path()).lexically_normal();
  // A group that reads as lying outside its own mount is read at the mount.
  if (at.lexically_relative(top).string().rfind("..", 0) == 0) at = top;
  return {at, top};
}

// What `group` and every group above it in its hierarchy still leave; each
// limit on the way, with its folder, joins `limits` when given.
std::optional<size_t> leftFrom(const std::filesystem::path& system, const Mount& mount, const std::string& group,
                               std::string* limits = nullptr) {
  auto [at, top] = groupFolder(system, mount, group);
  std::optional<size_t> least;
  for (;;) {
    if (auto most = number(at / "pids.max")) {
      if (limits) {
        *limits += at.string() + '=' + std::to_string(*most) + ';';
      } else {
        const unsigned long long running = number(at / "pids.current").value_or(0);
        least = tightest(least, size_t(*most > running ? *most - running : 0));
      }
    }
    if (at == top || at.parent_path() == at) break;
    at = at.parent_path();
  }
  return least;
}

// Calls `each` with the mount and group of every pids group of the process.
template <typename Each>
void eachPidsGroup(const std::filesystem::path& system, Each each) {
  const auto [v1, v2] = groupMounts(system);
  std::ifstream groups(system / "proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), group = line.substr(second + 1);
    bool pids = false;
    std::istringstream named(controllers);
    for (std::string controller; std::getline(named, controller, ',');) pids = pids || controller == "pids";
    if (pids && v1) each(*v1, group);
    if (controllers.empty() && line.compare(0, first, "0") == 0 && v2) each(*v2, group);
  }
}

// The groups' room, or with `limits` given only the key of their limits.
std::optional<size_t> groupsRead(const std::filesystem::path& system, std::string* limits) {
  std::optional<size_t> least;
  // "8:pids:/user.slice" (v1), "0::/system.slice/korvessan.service" (v2)
  eachPidsGroup(system, [&](const Mount& mount, const std::string& group) {
    least = tightest(least, leftFrom(system, mount, group, limits));
  });
  return least;
}

// What holds the process now, as a key that changes with any limit: its
// limit on the user's threads, and each pids limit on the way up from its
// groups (a move to another group, a limit set, raised or lowered).
std::string limitsNow() {
  rlimit limit{};
  std::string key = ::getrlimit(RLIMIT_NPROC, &limit) == 0 ? std::to_string(limit.rlim_cur) : "?";
  key += exempt() ? "!" : ";";
  groupsRead("/", &key);
  return key;
}

// The room the limits leave this process: what they leave, and the threads
// it runs itself, which are its own to give back. Read again as often as the
// limits change or a thread is refused; the reading with it.
Reading room() {
  std::lock_guard guard(known().lock);
  std::optional<Reading>& reading = known().reading;
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t refusals = refusedAll.load();
  if (reading && reading->refusals == refusals && now - reading->looked < std::chrono::milliseconds(100))
    return *reading;
  std::string limits = limitsNow();
  if (!reading || reading->limits != limits || reading->refusals != refusals) {
    std::optional<size_t> left = tightest(userLeft(), groupsLeft());
    if (left) *left += threadsOfThisProcess();
    reading = Reading{std::move(limits), left, refusals, now};
  }
  reading->looked = now;
  return *reading;
}

}  // namespace

std::optional<size_t> groupsLeft(const std::filesystem::path& system) {
  return groupsRead(system, nullptr);
}

std::uint64_t groupRefusals(const std::filesystem::path& system) {
  std::uint64_t total = 0;
  eachPidsGroup(system, [&](const Mount& mount, const std::string& group) {
    auto [at, top] = groupFolder(system, mount, group);
    for (;;) {
      // "max 12": the tasks this group's own limit refused.
      std::ifstream events(at / "pids.events");
      for (std::string line; std::getline(events, line);)
        if (auto count = field(line, "max")) total += *count;
      if (at == top || at.parent_path() == at) break;
      at = at.parent_path();
    }
  });
  return total;
}

std::optional<size_t> left() {
  std::optional<size_t> out = room().room;
  if (out) {
    const size_t running = threadsOfThisProcess();
    *out = *out > running ? *out - running : 0;
  }
  return out;
}

std::string limits() {
  return room().limits;
}

size_t share(size_t wanted, size_t parts) {
  const std::optional<size_t> found = room().room;
  const size_t most = std::max<size_t>(1, wanted);
  if (!found) return most;
  return std::clamp<size_t>(*found / std::max<size_t>(1, parts), 1, most);
}

void refused() {
  ++refusedHere;
  refusedAll.fetch_add(1);
}

Refusals refusalsSoFar() {
  const std::uint64_t process = refusedAll.load(), here = refusedHere;
  return Refusals{process, here, groupRefusals()};
}

Refusals refusalsAtTheEnd() {
  const std::uint64_t groups = groupRefusals();
  return Refusals{refusedAll.load(), refusedHere, groups};
}

namespace {
struct Givers {
  std::mutex lock;
  std::vector<void (*)()> all;
};
Givers& givers() {
  static auto* each = new Givers;
  return *each;
}
}  // namespace

void addGiver(void (*giver)()) {
  std::lock_guard guard(givers().lock);
  if (std::find(givers().all.begin(), givers().all.end(), giver) == givers().all.end()) givers().all.push_back(giver);
}

void giveBack() {
  std::vector<void (*)()> each;
  {
    std::lock_guard guard(givers().lock);
    each = givers().all;
  }
  for (auto giver : each) giver();
}

}  // namespace korvessan::ThreadRoom
