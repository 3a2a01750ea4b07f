#include "core/support/KorvessanLog.hpp"

#include "core/support/KorvessanPaths.hpp"
#include "core/support/LockedFile.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <fmt/format.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>

namespace korvessan::KorvessanLog {
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// The maker's reverse-domain name: the journal field that groups our entries.
constexpr const char* kSubsystem = "org.korvessan";
constexpr const char* kLockName = ".Korvessan.lock";

// Guards every append, rotation and prune made by this process; the flock on
// the folder's lock file does the same between processes.
std::mutex& fileMutex() {
  static auto* m = new std::mutex;
  return *m;
}

struct ObserverSlot {
  std::mutex mutex;
  std::shared_ptr<const Observer> current;
};
ObserverSlot& observerSlot() {
  static auto* slot = new ObserverSlot;
  return *slot;
}

// ---------- redaction ----------

struct Redaction {
  std::unique_ptr<icu::RegexPattern> pattern;
  icu::UnicodeString replacement;
  // A redaction is tried only when the text holds this (ASCII, any case).
  std::string_view trigger;
};

const std::vector<Redaction>& redactions() {
  // Made again on the next call if memory runs out while they are made: the
  // line asking is dropped, never written unredacted.
  static const auto* list = [] {
    auto v = std::make_unique<std::vector<Redaction>>();
    auto add = [&](const char* re, const char* replacement, std::string_view trigger) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError pe;
      std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(re), 0, pe, status));
      if (status == U_MEMORY_ALLOCATION_ERROR || (U_SUCCESS(status) && !p)) throw std::bad_alloc();
      if (U_FAILURE(status)) std::abort();  // a fixed pattern; failing here is a build fault
      v->push_back({std::move(p), icu::UnicodeString::fromUTF8(replacement), trigger});
    };
    // The model-routing key first, so one of any length goes even where the
    // long-key form would need 20 characters.
    add(R"(sk-or-[A-Za-z0-9_\-]+)", "•••", "sk-");
    add(R"(sk-[A-Za-z0-9_\-]{20,})", "•••", "sk-");
    // Bearer tokens run to their end, base64 padding included.
    add(R"((?i)bearer\s+[A-Za-z0-9._~+/\-]+=*)", "•••", "bearer");
    add(R"(AIza[0-9A-Za-z_\-]{30,})", "•••", "AIza");
    // user:password@ inside an address.
    add(R"((?<=://)[^\s/?#@:]*:[^\s/?#@]*(?=@))", "•••", "://");
    add(R"((?i)(x-api-key["']?\s*[:=]\s*["']?)[^\s"',;]+)", "$1•••", "x-api-key");
    // Cloud access key ids, with the secret key when it follows the id after
    // any short run of separators: people write "id / secret" and "id | secret"
    // as often as "id=secret".
    for (std::string_view prefix : {"AKIA", "ASIA"})
      add((R"((?<![A-Za-z0-9]))" + std::string(prefix) +
           R"([A-Z0-9]{16}(?:[^A-Za-z0-9]{1,8}[A-Za-z0-9/+]{40}(?![A-Za-z0-9/+=]))?(?![A-Za-z0-9]))")
              .c_str(),
          "•••", prefix);
    // A secret key named as one, in any of the usual spellings.
    add(R"((?i)((?:aws_?)?secret_?(?:access_?)?key["']?\s*[:=]\s*["']?)[A-Za-z0-9/+=]{40}(?![A-Za-z0-9/+=]))", "$1•••",
        "secret");
    return v.release();
  }();
  return *list;
}

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                        [&](char a, char b) { return lower(a) == lower(b); });
  return it != text.end();
}

// ---------- files ----------

bool validUTF8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0)
      len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
      len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
      len = 4, cp = c & 0x07;
    else
      return false;
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// A log file only: a pipe without a writer, or a device, in its place would
// hold the reader (and, under the lock, every thread that logs) for good.
std::optional<std::string> readWhole(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  std::array<char, 65536> buf;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf.data(), size_t(n));
  }
  ::close(fd);
  return out;
}

// Creates the folder and its missing parents owner-only, and answers whether
// it is a folder of ours that the log may write into.
bool ensureFolder(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    std::string partial;
    for (const auto& part : dir) {
      if (part == "/") {
        partial = "/";
        continue;
      }
      if (!partial.empty() && partial.back() != '/') partial += '/';
      partial += part.string();
      ::mkdir(partial.c_str(), 0700);
    }
    if (::stat(dir.c_str(), &st) != 0) return false;
  }
  // A folder someone else made (a shared temporary folder) is never written into.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// When another process last held the folder's lock past the wait: one
// stopped while it held it keeps it for good. Under fileMutex().
std::optional<std::chrono::steady_clock::time_point> lockStuckSince;

// Holds the folder's cross-process lock for its lifetime; without a lock file
// the in-process mutex alone serves. Another process's hold is waited for a
// moment only, and not at all again for a while once it has outlasted one:
// a line goes out without the lock (whole, in one append) rather than
// holding every thread that logs. Under fileMutex().
class FolderLock {
public:
  explicit FolderLock(const fs::path& dir) : lock_(dir / kLockName, 0600, LockedFile::Links::refuse, waitFor()) {
    if (lock_.failure() == LockedFile::Failure::busy)
      lockStuckSince = std::chrono::steady_clock::now();
    else if (lock_.held())
      lockStuckSince.reset();
  }
  // Another process holds it: files are neither renamed nor rewritten now.
  bool othersHoldIt() const { return lock_.failure() == LockedFile::Failure::busy; }

private:
  static std::chrono::milliseconds waitFor() {
    const bool stuck = lockStuckSince && std::chrono::steady_clock::now() - *lockStuckSince < std::chrono::seconds(30);
    return stuck ? std::chrono::milliseconds(0) : std::chrono::milliseconds(1000);
  }
  LockedFile lock_;
};

// What stands in the log file's place when it is no plain file, or none.
std::optional<std::string_view> otherKind(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISDIR(mode)) return "a folder";
  return "no plain file";
}

// Whether the log's place last held something else and that was said.
// Under fileMutex().
bool otherKindSaid = false;

// Said once on standard error, the one place left to say it, until a line
// reaches the file again; the program goes on without its log file.
void sayOtherKind(const fs::path& file, std::string_view kind) {
  if (otherKindSaid) return;
  otherKindSaid = true;
  const std::string said =
      fmt::format("Korvessan: {} is {}, not a plain file, so nothing is logged there.\n", file.string(), kind);
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, said.data(), said.size());
}

// "5,000,000": a size in the words said on standard error.
std::string grouped(std::uintmax_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Whether a rotation that couldn't move the log aside was said, until one
// can again. Under fileMutex().
bool rotationRefusedSaid = false;

void sayRotationRefused(const fs::path& file, const fs::path& previous, int why) {
  if (rotationRefusedSaid) return;
  rotationRefusedSaid = true;
  struct stat st {};
  const std::optional<std::string_view> kind =
      ::lstat(previous.c_str(), &st) == 0 ? otherKind(st.st_mode) : std::optional<std::string_view>();
  const std::string reason = kind ? fmt::format(", which is {},", *kind) : fmt::format(" ({}),", std::strerror(why));
  const std::string said = fmt::format(
      "Korvessan: {} can’t be moved aside to {}{} so its oldest lines are dropped to keep it within {} bytes.\n",
      file.string(), previous.string(), reason, grouped(rotationBytes));
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, said.data(), said.size());
}

// The last `bytes` of a plain file from its first whole line on, or none.
std::optional<std::string> newestLines(const fs::path& path, size_t bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  std::optional<std::string> out;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    const off_t size = opened.st_size;
    // One byte before, to tell whether the first kept byte starts a line.
    const off_t from = size > off_t(bytes) ? size - off_t(bytes) - 1 : 0;
    std::string text(size_t(size - from), '\0');
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, from + off_t(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    text.resize(got);
    if (from > 0) {
      const size_t feed = text.find('\n');
      text.erase(0, feed == std::string::npos ? text.size() : feed + 1);
    }
    out = std::move(text);
  }
  ::close(fd);
  return out;
}

// Where the log can't be moved aside, it keeps its newest half, whole lines
// only, through a copy moved over it; where no copy can be made there, it
// starts afresh. Either way it stays within the rotation's size.
void keepNewestHalf(const fs::path& dir, const fs::path& current) {
  if (std::optional<std::string> text = newestLines(current, rotationBytes / 2)) {
    std::string copy = (dir / ".Korvessan.log.XXXXXX").string();
    const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      bool ok = true;
      for (size_t done = 0; ok && done < text->size();) {
        const ssize_t n = ::write(fd, text->data() + done, text->size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
      }
      ok = ::close(fd) == 0 && ok;
      if (ok && ::rename(copy.c_str(), current.c_str()) == 0) return;
      ::unlink(copy.c_str());
    }
  }
  const int fd = ::open(current.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
  }
  ::close(fd);
}

void appendLine(const std::string& text) {
  std::lock_guard guard(fileMutex());
  fs::path dir = directory();
  if (!ensureFolder(dir)) return;
  FolderLock lock(dir);
  fs::path current = dir / "Korvessan.log";
  struct stat st {};
  const bool there = ::lstat(current.c_str(), &st) == 0;
  // Nothing but a plain file is opened: a pipe without a reader, a device or
  // a socket would hold the open or the write, and with it every thread that logs.
  if (there) {
    if (auto kind = otherKind(st.st_mode)) return sayOtherKind(current, *kind);
  }
  // Files are renamed only under the lock, so no process appends to one moved away.
  if (there && !lock.othersHoldIt() && std::uintmax_t(st.st_size) > rotationBytes) {
    // rename replaces the older previous file in one step.
    const fs::path previous = dir / "Korvessan.1.log";
    if (::rename(current.c_str(), previous.c_str()) == 0) {
      rotationRefusedSaid = false;
    } else {
      // Something that isn't ours in the previous file's place (a folder):
      // the log is kept within its size all the same.
      sayRotationRefused(current, previous, errno);
      keepNewestHalf(dir, current);
    }
  }
  // Never waits: one put in its place since the look above is refused as it opens.
  int fd =
      ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    if (::lstat(current.c_str(), &st) == 0)
      if (auto kind = otherKind(st.st_mode)) sayOtherKind(current, *kind);
    return;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    if (auto kind = otherKind(opened.st_mode)) sayOtherKind(current, *kind);
    return;
  }
  // One write per whole line; a short write is not retried.
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
  otherKindSaid = false;
}

bool journalPresent() {
  static const bool present = ::access("/run/systemd/journal/socket", W_OK) == 0;
  return present;
}

void sendToJournal(Level level, std::string_view category, const std::string& message) {
  if (!journalPresent()) return;
  std::string cat(category);
  int priority = level == Level::info ? 6 /* LOG_INFO */ : 3 /* LOG_ERR */;
  sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%i", priority, "KORVESSAN_SUBSYSTEM=%s", kSubsystem,
                  "KORVESSAN_CATEGORY=%s", cat.c_str(), nullptr);
}

std::string executableName() {
  std::array<char, 4096> buf;
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n > 0) {
    std::string path(buf.data(), size_t(n));
    // A running executable that was replaced reads "... (deleted)".
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return fs::path(path).filename().string();
  }
  return program_invocation_short_name;
}

}  // namespace

std::string_view rawValue(Level level) {
  switch (level) {
    case Level::info:
      return "info";
    case Level::warning:
      return "warning";
    case Level::error:
      return "error";
  }
  return "info";
}

std::optional<Level> levelFromRaw(std::string_view raw) {
  for (Level l : {Level::info, Level::warning, Level::error})
    if (rawValue(l) == raw) return l;
  return std::nullopt;
}

std::string_view fileWord(Level level) {
  switch (level) {
    case Level::info:
      return "INFO";
    case Level::warning:
      return "WARNING";
    case Level::error:
      return "ERROR";
  }
  return "INFO";
}

void setObserver(Observer o) {
  auto next = o ? std::make_shared<const Observer>(std::move(o)) : nullptr;
  std::lock_guard g(observerSlot().mutex);
  observerSlot().current = std::move(next);
}

Observer observer() {
  std::lock_guard g(observerSlot().mutex);
  return observerSlot().current ? *observerSlot().current : Observer{};
}

void info(std::string_view message, std::string_view category) {
  write(Level::info, category, message);
}
void warning(std::string_view message, std::string_view category) {
  write(Level::warning, category, message);
}
void error(std::string_view message, std::string_view category) {
  write(Level::error, category, message);
}

void write(Level level, std::string_view category, std::string_view message) noexcept {
  try {
    std::string clean = redact(message);
    std::shared_ptr<const Observer> o;
    {
      std::lock_guard g(observerSlot().mutex);
      o = observerSlot().current;
    }
    if (o) {
      try {
        (*o)(level, std::string(category), clean);
      } catch (...) {
        // An observer's failure is not the caller's.
      }
    }
    sendToJournal(level, category, clean);
    appendLine(line(level, category, clean, Clock::now()));
  } catch (...) {
  }
}

std::string redact(std::string_view text) {
  const auto& list = redactions();
  bool any = false;
  for (const auto& r : list) any = any || containsIgnoringCase(text, r.trigger);
  if (!any) return std::string(text);

  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  // One matcher per pattern per thread: matchers are not shareable, patterns are.
  thread_local std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
  if (matchers.empty()) {
    for (const auto& r : list) {
      UErrorCode status = U_ZERO_ERROR;
      matchers.emplace_back(r.pattern->matcher(status));
      if (U_FAILURE(status)) matchers.back().reset();
    }
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!matchers[i] || !containsIgnoringCase(text, list[i].trigger)) continue;
    UErrorCode status = U_ZERO_ERROR;
    matchers[i]->reset(s);
    icu::UnicodeString replaced = matchers[i]->replaceAll(list[i].replacement, status);
    matchers[i]->reset(icu::UnicodeString());
    if (U_SUCCESS(status)) s = replaced;
  }
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string stamp(Clock::time_point time) {
  auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
  int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  int millis = int(ms - secs * 1000);
  time_t tt = time_t(secs);
  std::tm g{};
  gmtime_r(&tt, &g);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour,
                     g.tm_min, g.tm_sec, millis);
}

const std::string& processLabel() {
  // Never freed: a thread may log while the process's statics are torn down.
  static const std::string* label = [] {
    std::string name = executableName();
    if (name == "korvessan-app") name = "app";
    return new std::string(fmt::format("{}[{}]", name, ::getpid()));
  }();
  return *label;
}

std::string line(Level level, std::string_view category, std::string_view redactedMessage, Clock::time_point time) {
  std::string out;
  out.reserve(redactedMessage.size() + category.size() + 64);
  out += stamp(time);
  out += ' ';
  out += processLabel();
  out += ' ';
  out += fileWord(level);
  out += " [";
  out += category;
  out += "] ";
  for (char c : redactedMessage) {
    if (c == '\n')
      out += " \u23CE ";
    else
      out += c;
  }
  out += '\n';
  return out;
}

fs::path directory() {
  if (const char* v = std::getenv("KORVESSAN_LOG_DIR"); v && *v) return fs::path(v);
  if (KorvessanPaths::isTesting()) return KorvessanPaths::temporaryFolder() / "KorvessanTestLogs";
  return KorvessanPaths::state() / "log";
}

fs::path file() {
  return directory() / "Korvessan.log";
}
fs::path previousFile() {
  return directory() / "Korvessan.1.log";
}

void prune(const fs::path& folder, Clock::time_point now) {
  try {
    const std::string cutoff = stamp(now - std::chrono::seconds(int64_t(keepDays) * 86'400));
    std::vector<fs::path> logs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".log") logs.push_back(it->path());
    }
    if (ec) return;

    std::lock_guard guard(fileMutex());
    FolderLock lock(folder);
    if (lock.othersHoldIt()) return;
    for (const auto& path : logs) {
      auto text = readWhole(path);
      if (!text || !validUTF8(*text)) continue;
      std::vector<std::string_view> lines;
      std::string_view rest(*text);
      for (;;) {
        size_t nl = rest.find('\n');
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
      size_t old = 0;
      while (old < lines.size()) {
        std::string_view l = lines[old];
        bool isOld = l.empty() || l.substr(0, cutoff.size()) < std::string_view(cutoff);
        if (!isOld) break;
        ++old;
      }
      if (old == lines.size()) {
        ::unlink(path.c_str());
        continue;
      }
      if (old == 0) continue;
      std::string kept;
      for (size_t i = old; i < lines.size(); ++i) {
        if (i > old) kept += '\n';
        kept += lines[i];
      }
      // Written beside the file, then moved over it in one step.
      std::string tmp = path.string() + ".XXXXXX";
      int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
      size_t done = 0;
      bool ok = true;
      while (done < kept.size()) {
        ssize_t n = ::write(fd, kept.data() + done, kept.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ok = false;
          break;
        }
        done += size_t(n);
      }
      ok = ::close(fd) == 0 && ok;
      if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
    }
  } catch (...) {
  }
}

std::vector<std::string> tail(std::size_t count) {
  std::vector<std::string> out;
  auto text = readWhole(file());
  if (!text || count == 0 || !validUTF8(*text)) return out;
  std::vector<std::string_view> lines;
  std::string_view rest(*text);
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view l = rest.substr(0, nl);
    if (!l.empty()) lines.push_back(l);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  size_t from = lines.size() > count ? lines.size() - count : 0;
  for (size_t i = from; i < lines.size(); ++i) out.emplace_back(lines[i]);
  return out;
}

}  // namespace korvessan::KorvessanLog
