/*
 * Leaves a small JSON report behind when a process dies of a crash signal, by two routes. In the
 * crashing process, install prepares fixed buffers and registers onCrash, which writes the report
 * from inside the signal handler and then lets the default action end the process. In a parent,
 * childCrashed writes a shorter report for a child that died of such a signal, unless a fresh one
 * with its pid is already there. Both routes write a hidden partial file, sync it and rename it to
 * its .ips name, and both share the signal list, the file name pattern and the buffered writer.
 */
#include "core/support/CrashHandler.hpp"

#include "core/Version.hpp"
#include "core/json/Json.hpp"
#include "core/support/CrashReporting.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <fmt/chrono.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace korvessan::CrashHandler {
namespace fs = std::filesystem;

namespace {

// Shared by install, which registers these signals, and isCrashSignal, which decides whether a
// child's death is worth a report.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kMaxFrames = 128;

// Everything the handler reads is prepared at install time in fixed buffers.
// The name and folder are published through an index so a re-install never
// changes a buffer the handler may be reading.
struct Prepared {
  char folder[4096];
  char name[128];      // as given, for the JSON
  char fileStem[128];  // letters, digits, "-", "_" and "." only, for the file name
  char system[256];    // "Linux 6.1.0 x86_64"
};
Prepared gPrepared[2];
// Index of the slot the handler reads; -1 until the first install, in which case onCrash writes no
// file.
std::atomic<int> gCurrent{-1};
// Set by the first thread to enter onCrash and not cleared again, so a process writes at most one
// report.
std::atomic<int> gHandling{0};
std::mutex gInstallLock;
// Stack for the handler, because a stack overflow leaves no room on the thread's own.
alignas(16) char gAltStack[64 * 1024];

// Returns views of string literals, so the handler can call it without allocating.
std::string_view signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    default:
      return "signal";
  }
}

// A small buffered writer made only of async-signal-safe calls.
class Out {
public:
  explicit Out(int fd) : fd_(fd) {}
  ~Out() { flush(); }
  void raw(std::string_view s) {
    for (char c : s) byte(c);
  }
  // Flushes before storing when the buffer is full, so there is room for the new byte.
  void byte(char c) {
    if (n_ == sizeof buf_) flush();
    buf_[n_++] = c;
  }
  // Digits come out lowest first and are written back in reverse. The do loop gives zero one
  // digit, and minDigits pads on the left: 7 with 2 gives "07". A 64-bit value needs at most 20 of
  // the 24 places, and minDigits must not exceed 24.
  void number(std::uint64_t v, int minDigits = 1) {
    char d[24];
    int i = 0;
    do {
      d[i++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (i < minDigits) d[i++] = '0';
    while (i) byte(d[--i]);
  }
  void hex(std::uintptr_t v) {
    raw("\"0x");
    char d[20];
    int i = 0;
    do {
      d[i++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v);
    while (i) byte(d[--i]);
    byte('"');
  }
  // A JSON string; control bytes escaped, other bytes passed as they are.
  void text(std::string_view s) {
    byte('"');
    // Unsigned, so bytes from 0x80 up do not turn negative and pass for control bytes.
    for (unsigned char c : s) {
      if (c == '"' || c == '\\') {
        byte('\\');
        byte(static_cast<char>(c));
      } else if (c < 0x20) {
        raw("\\u00");
        byte("0123456789abcdef"[c >> 4]);
        byte("0123456789abcdef"[c & 15]);
      } else {
        byte(static_cast<char>(c));
      }
    }
    byte('"');
  }
  // Continues after a short write and retries when interrupted. On any other failure the remaining
  // bytes are dropped, and the buffer is emptied regardless so that byte can go on storing.
  void flush() {
    size_t done = 0;
    while (done < n_) {
      ssize_t w = ::write(fd_, buf_ + done, n_ - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    n_ = 0;
  }

private:
  int fd_;
  char buf_[4096];
  size_t n_ = 0;
};

struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second, milli;
};

// Days to a civil date (Howard Hinnant's algorithm): arithmetic only.
Civil civil(const timespec& ts) {
  std::int64_t secs = ts.tv_sec;
  // Rounds down rather than towards zero: for -1 second this gives day -1, and the remainder is
  // 86399, the last second of that day.
  std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  std::int64_t rem = secs - days * 86400;
  // Moves day 0 from 1970-01-01 to 0000-03-01. Years then start in March, which puts the leap day
  // last. For 1970-01-01 the steps below give era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
  // day 1, month 1 and year 369 + 1600 + 1 = 1970.
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  Civil c{};
  c.day = doy - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they add one.
  c.year = static_cast<std::int64_t>(yoe) + era * 400 + (c.month <= 2);
  c.hour = static_cast<unsigned>(rem / 3600);
  c.minute = static_cast<unsigned>(rem % 3600 / 60);
  c.second = static_cast<unsigned>(rem % 60);
  c.milli = static_cast<unsigned>(ts.tv_nsec / 1'000'000);
  return c;
}

void stampInto(Out& o, const Civil& c) {
  o.byte('"');
  o.number(static_cast<std::uint64_t>(c.year < 0 ? 0 : c.year), 4);
  o.byte('-');
  o.number(c.month, 2);
  o.byte('-');
  o.number(c.day, 2);
  o.byte(' ');
  o.number(c.hour, 2);
  o.byte(':');
  o.number(c.minute, 2);
  o.byte(':');
  o.number(c.second, 2);
  o.byte('.');
  o.number(c.milli, 3);
  o.raw(" +0000\"");
}

// Appends to a fixed buffer; true while it fits.
struct Path {
  char s[4352];
  size_t n = 0;
  bool add(std::string_view part) {
    // The extra byte is for the terminator. A part that does not fit leaves the buffer as it was.
    if (n + part.size() + 1 > sizeof s) return false;
    std::memcpy(s + n, part.data(), part.size());
    n += part.size();
    s[n] = 0;
    return true;
  }
  bool addNumber(std::uint64_t v, int minDigits = 1) {
    char d[24];
    int i = 0;
    do {
      d[i++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (i < minDigits) d[i++] = '0';
    char r[24];
    int k = 0;
    while (i) r[k++] = d[--i];
    return add(std::string_view(r, static_cast<size_t>(k)));
  }
};

// The executable mappings, so addresses can be symbolised later.
void writeImages(Out& o) {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char chunk[4096];
  char line[640];
  size_t len = 0;
  bool first = true;
  int count = 0;
  // Handles the line gathered so far. The permissions follow the first space, so in "r-xp" the x
  // sits at sp1 + 3.
  auto emit = [&]() {
    // address perms offset dev inode path
    std::string_view l(line, len);
    size_t sp1 = l.find(' ');
    if (sp1 == std::string_view::npos || sp1 + 5 > l.size() || l[sp1 + 3] != 'x') return;
    // Mappings without a file path, such as [vdso], have no slash and are left out.
    size_t slash = l.find('/');
    if (slash == std::string_view::npos || count >= 512) return;
    if (!first) o.byte(',');
    first = false;
    ++count;
    o.raw("{\"range\":");
    o.text(l.substr(0, sp1));
    o.raw(",\"path\":");
    o.text(l.substr(slash));
    o.byte('}');
  };
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] == '\n') {
        emit();
        len = 0;
      } else if (len < sizeof line) {
        // line and len outlive each read, so a line split across two chunks is joined. Characters
        // beyond 640 are dropped up to the next newline.
        line[len++] = chunk[i];
      }
    }
  }
  if (len) emit();
  ::close(fd);
}

void writeCrashFile(const Prepared& p, int sig, const siginfo_t* info) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Civil c = civil(now);
  pid_t pid = getpid();

  // The adds go unchecked because the stem is at most 64 characters and the rest is a date and a
  // pid, far below the size of the buffer.
  Path name;
  name.add(p.fileStem);
  name.add("-");
  name.addNumber(static_cast<std::uint64_t>(c.year < 0 ? 0 : c.year), 4);
  name.add("-");
  name.addNumber(c.month, 2);
  name.add("-");
  name.addNumber(c.day, 2);
  name.add("-");
  name.addNumber(c.hour, 2);
  name.addNumber(c.minute, 2);
  name.addNumber(c.second, 2);
  name.add("-");
  name.addNumber(static_cast<std::uint64_t>(pid));

  Path tmp, final;
  // The leading dot and the other extension keep an unfinished report from being taken for a
  // finished one; the rename at the end makes it appear whole.
  if (!tmp.add(p.folder) || !tmp.add("/.") || !tmp.add(std::string_view(name.s, name.n)) || !tmp.add(".partial"))
    return;
  if (!final.add(p.folder) || !final.add("/") || !final.add(std::string_view(name.s, name.n)) || !final.add(".ips"))
    return;
  ::mkdir(p.folder, 0700);
  int fd = ::open(tmp.s, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  {
    // The inner block ends the writer's life, and so flushes its buffer, before the file is synced
    // and closed.
    Out o(fd);
    o.raw("{\"app_name\":");
    o.text(p.name);
    o.raw(",\"name\":");
    o.text(p.name);
    o.raw(",\"app_version\":");
    o.text(kVersion);
    o.raw(",\"os_version\":");
    o.text(p.system);
    o.raw(",\"timestamp\":");
    stampInto(o, c);
    // The file is two JSON objects, one per line: a short header, then the details.
    o.raw("}\n{\"procName\":");
    o.text(p.name);
    o.raw(",\"pid\":");
    o.number(static_cast<std::uint64_t>(pid));
    o.raw(",\"crashedThread\":");
    o.number(static_cast<std::uint64_t>(syscall(SYS_gettid)));
    o.raw(",\"signal\":");
    o.text(signalName(sig));
    o.raw(",\"signalNumber\":");
    o.number(static_cast<std::uint64_t>(sig));
    if (info) {
      o.raw(",\"signalCode\":");
      // si_code can be negative for sent signals; through 32 bits, -6 is written as 4294967290.
      o.number(static_cast<std::uint64_t>(static_cast<std::uint32_t>(info->si_code)));
      if (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE) {
        o.raw(",\"faultAddress\":");
        o.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
      }
    }
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    o.raw(",\"frames\":[");
    for (int i = 0; i < count; ++i) {
      if (i) o.byte(',');
      o.hex(reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    o.raw("],\"images\":[");
    writeImages(o);
    o.raw("]}\n");
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(tmp.s, final.s);
}

void onCrash(int sig, siginfo_t* info, void*) {
  int saved = errno;
  // The exchange lets exactly one thread through, even when several crash at once.
  if (gHandling.exchange(1) == 0) {
    int current = gCurrent.load();
    if (current >= 0) writeCrashFile(gPrepared[current], sig, info);
  } else {
    // Another thread is writing the file; the process ends when it is done.
    for (;;) pause();
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  // Must come before raise, or the signal would enter this handler again instead of ending the
  // process.
  sigaction(sig, &dfl, nullptr);
  // Pending until the handler returns: a fault then recurs under the default
  // action, and a sent signal ends the process the same way.
  raise(sig);
  errno = saved;
}

// Cuts s to fit and always terminates it; size must be at least 1.
void copyInto(char* dst, size_t size, std::string_view s) {
  size_t n = std::min(size - 1, s.size());
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

// Works byte by byte, so "a/b" becomes "a_b" and no slash can lead the file name out of its
// folder. A non-ASCII letter gives one underscore per byte.
std::string stemFor(std::string_view name) {
  std::string stem;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    stem += ok ? c : '_';
  }
  if (stem.empty()) stem = "process";
  return stem.substr(0, 64);
}

// A child with a handler of its own (our executables) has written its file
// already: one ending in "-<pid>.ips", written a moment ago.
bool alreadyRecorded(const fs::path& folder, pid_t pid) {
  // The leading dash keeps pid 123 from matching a file of pid 4123.
  std::string suffix = fmt::format("-{}.ips", static_cast<long>(pid));
  auto recent = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    // Has its own error code, so a file that vanishes during the scan is skipped without ending
    // the loop.
    std::error_code tec;
    auto t = fs::last_write_time(it->path(), tec);
    if (!tec && t >= recent) return true;
  }
  return false;
}

// Returns a reference to shared state, so callers hold gInstallLock while using it.
std::string& installedName() {
  static std::string n;
  return n;
}

}  // namespace

bool isCrashSignal(int signal) {
  for (int s : kSignals) {
    if (s == signal) return true;
  }
  return false;
}

void install(std::string_view processName, const fs::path& folder) {
  std::lock_guard guard(gInstallLock);
  std::error_code ec;
  fs::create_directories(folder, ec);

  // Picks the slot not in use: the first install fills 0, the second 1, the third 0 again.
  int next = gCurrent.load() == 0 ? 1 : 0;
  Prepared& p = gPrepared[next];
  copyInto(p.folder, sizeof p.folder, folder.string());
  copyInto(p.name, sizeof p.name, processName);
  copyInto(p.fileStem, sizeof p.fileStem, stemFor(processName));
  utsname u{};
  std::string system = "Linux";
  if (uname(&u) == 0) system = std::string(u.sysname) + " " + u.release + " " + u.machine;
  copyInto(p.system, sizeof p.system, system);
  // Published after the whole slot is filled, so the handler does not see a half-written one.
  gCurrent.store(next);
  installedName() = std::string(processName);

  // backtrace loads its unwinder on first use; do that now, not in the handler.
  void* warm[2];
  backtrace(warm, 2);

  // The alternate stack belongs to the calling thread alone; sigaltstack does not set it for
  // others.
  stack_t ss{};
  ss.ss_sp = gAltStack;
  ss.ss_size = sizeof gAltStack;
  sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = onCrash;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  // Comes last, when the buffers, the unwinder and the stack are ready for a crash.
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

void install(std::string_view processName) {
  install(processName, CrashReporting::diagnosticReports());
}

std::string processName() {
  std::lock_guard guard(gInstallLock);
  return installedName().empty() ? std::string("korvessan") : installedName();
}

// Returns the path of the report it wrote. None means the signal was no crash signal, a recent
// report with this pid exists, or writing failed; exceptions end here as well.
std::optional<fs::path> childCrashed(std::string_view name, pid_t pid, int signal, const fs::path& folder) {
  if (!isCrashSignal(signal)) return std::nullopt;
  try {
    if (alreadyRecorded(folder, pid)) return std::nullopt;
    std::string parent = processName();
    auto now = std::chrono::system_clock::now();
    std::string stamp = fmt::format("{:%Y-%m-%d %H:%M:%S} +0000", std::chrono::floor<std::chrono::seconds>(now));
    JSONValue header = {{"app_name", std::string(name)}, {"name", std::string(name)}, {"timestamp", stamp}};
    JSONValue body = {{"procName", std::string(name)},
                      {"parentProc", parent},
                      {"pid", static_cast<std::int64_t>(pid)},
                      {"signal", std::string(signalName(signal))},
                      {"signalNumber", signal},
                      {"reportedBy", "launcher"}};
    std::string text = json::dump(header) + "\n" + json::dump(body) + "\n";

    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string base = fmt::format("{}-{:%Y-%m-%d-%H%M%S}-{}", stemFor(name),
                                   std::chrono::floor<std::chrono::seconds>(now), static_cast<long>(pid));
    fs::path tmp = folder / ("." + base + ".partial");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    // The temporary writer is destroyed at the end of this statement, which flushes it before the
    // sync below.
    Out(fd).raw(text);
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    // Never replace an earlier file, whoever wrote it.
    for (int n = 0; ok && n < 100; ++n) {
      // Tries base.ips, then base-1.ips up to base-99.ips. Only a name already taken leads to the
      // next try; otherwise the partial file is removed.
      fs::path final = folder / (n == 0 ? base + ".ips" : fmt::format("{}-{}.ips", base, n));
      if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) return final;
      if (errno != EEXIST) break;
    }
    ::unlink(tmp.c_str());
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<fs::path> childCrashed(std::string_view name, pid_t pid, int signal) {
  return childCrashed(name, pid, signal, CrashReporting::diagnosticReports());
}

}  // namespace korvessan::CrashHandler
