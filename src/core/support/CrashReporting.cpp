/*
 * Finds the crash files of our processes and readies error text for a report. `crashFiles` walks a
 * folder, has `read` draw the process names out of each file, and keeps those that are ours or
 * have one of ours as parent. `Scrubber` removes keys, home folders and names from a text through
 * a fixed order of replacements. `ErrorGate` decides by the key from `kind` whether an error is
 * new. The address override is shared by the whole process under one mutex; the switch and the
 * date live in the shared settings.
 */
#include "core/support/CrashReporting.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace korvessan::CrashReporting {
namespace fs = std::filesystem;

// Defined in CrashReportAddress.cpp, the one file the build's address reaches.
extern const char* const builtInAddress;

namespace {

icu::UnicodeString u(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}
std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::unique_ptr<icu::RegexPattern> compile(const icu::UnicodeString& pattern, uint32_t flags = 0) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError pe;
  std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(pattern, flags, pe, status));
  if (U_FAILURE(status)) return nullptr;
  return p;
}

// With no pattern, or when ICU reports a failure, the text comes back unchanged.
icu::UnicodeString replaceAll(const icu::RegexPattern* pattern, const icu::UnicodeString& text,
                              const icu::UnicodeString& replacement) {
  if (!pattern) return text;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = m->replaceAll(replacement, status);
  return U_FAILURE(status) ? text : out;
}

// A name matched literally: every character that could mean something to the
// pattern syntax is quoted.
icu::UnicodeString literal(const icu::UnicodeString& name) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < name.length();) {
    UChar32 c = name.char32At(i);
    // Letters and digits stay bare, since a backslash gives many of them a meaning of their own
    // (`\d`). "a.b" becomes "a\.b".
    if (c < 0x80 && !u_isalnum(c)) out.append(u'\\');
    out.append(c);
    i = name.moveIndex32(i, 1);
  }
  return out;
}

Date fileDate(const struct stat& st) {
  auto ns = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return Date(std::chrono::duration_cast<Date::duration>(ns));
}

bool contains(const auto& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::mutex& dsnLock() {
  static std::mutex m;
  return m;
}
// Read and written under `dsnLock` only. An override that holds an empty string still counts as
// set and hides the built-in address.
std::optional<std::string>& dsnOverride() {
  static std::optional<std::string> v;
  return v;
}

}  // namespace

bool sends() {
  return SharedSettings::defaults()->boolean(Key::sends).value_or(false);
}

void setSends(bool on) {
  SharedSettings::defaults()->set(Key::sends, on);
}

std::optional<Date> handledThrough() {
  return SharedSettings::defaults()->date(Key::handledThrough);
}

void setHandledThrough(std::optional<Date> date) {
  if (date) {
    SharedSettings::defaults()->set(Key::handledThrough, *date);
  } else {
    SharedSettings::defaults()->remove(Key::handledThrough);
  }
}

std::string dsn() {
  std::lock_guard guard(dsnLock());
  if (dsnOverride()) return *dsnOverride();
  return builtInAddress;
}

void setDsnOverride(std::optional<std::string> address) {
  std::lock_guard guard(dsnLock());
  dsnOverride() = std::move(address);
}

bool ErrorGate::admits(std::string_view kindText, std::string_view message) {
  std::lock_guard guard(lock_);
  // Tested before the insert, so `seen_` stops growing once the limit is spent. A repeated error
  // uses up none of the limit.
  if (sent_ >= limit_) return false;
  auto [it, inserted] = seen_.insert(kind(kindText, message));
  if (!inserted) return false;
  ++sent_;
  return true;
}

// Looks at the process alone: a child that `crashFiles` kept for its parent's sake answers false
// here.
bool CrashFile::isKorvessan() const {
  return contains(korvessanProcesses, process);
}
bool CrashFile::isApp() const {
  return contains(appProcesses, process);
}

fs::path diagnosticReports() {
  if (KorvessanPaths::isTesting()) return KorvessanPaths::temporaryFolder() / "KorvessanTestCrashes";
  return KorvessanPaths::state() / "Crashes";
}

std::optional<CrashOrigin> read(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  // The size is checked before anything is read, so a huge file costs nothing.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) < crashFileLimit;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // One read may bring fewer bytes than asked. A file that shrank since `fstat` ends the loop
    // early and is refused by the size comparison below.
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ok = got == bytes.size();
  }
  ::close(fd);
  if (!ok) return std::nullopt;

  // Strict UTF-8: a lossy conversion would hide a broken file.
  UErrorCode status = U_ZERO_ERROR;
  // With no destination this only measures, so valid text that isn't empty reports
  // U_BUFFER_OVERFLOW_ERROR. That one is let through although ICU counts it as a failure;
  // malformed bytes give a different error.
  u_strFromUTF8(nullptr, 0, nullptr, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;

  // Line feeds before the header are skipped. "\n{A}\n{B}" gives start 1 and lf 4: the header is
  // "{A}" and the body begins at 5.
  size_t start = bytes.find_first_not_of('\n');
  if (start == std::string::npos) return std::nullopt;
  size_t lf = bytes.find('\n', start);
  std::string_view first(bytes.data() + start, (lf == std::string::npos ? bytes.size() : lf) - start);
  std::optional<std::string_view> rest;
  if (lf != std::string::npos) rest = std::string_view(bytes).substr(lf + 1);

  JSONValue header, body;
  try {
    header = json::parse(first);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
  if (!header.is_object()) return std::nullopt;
  // A missing or broken body is not fatal, as the header alone can still name the process. The
  // parent is then unknown, since only the body carries it.
  if (rest) {
    try {
      body = json::parse(*rest);
    } catch (const KorvessanError&) {
    }
  }
  if (!body.is_object()) body = JSONValue::object();

  std::optional<std::string> name = json::asString(json::member(body, "procName"));
  if (!name) name = json::asString(json::member(header, "app_name"));
  if (!name) name = json::asString(json::member(header, "name"));
  if (!name) return std::nullopt;
  return CrashOrigin{*name, json::asString(json::member(body, "parentProc"))};
}

std::vector<CrashFile> crashFiles(Date since, const fs::path& folder) {
  std::vector<CrashFile> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (path.extension() != ".ips") continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    Date date = fileDate(st);
    // A file dated exactly `since` counts as handled. The date is tested before `read`, so older
    // files are never opened.
    if (date <= since) continue;
    auto origin = read(path);
    if (!origin) continue;
    bool ours = contains(korvessanProcesses, origin->process) ||
                (origin->parent && contains(korvessanProcesses, *origin->parent));
    if (!ours) continue;
    out.push_back(CrashFile{path, date, std::move(origin->process), std::move(origin->parent)});
  }
  std::stable_sort(out.begin(), out.end(), [](const CrashFile& a, const CrashFile& b) { return a.date < b.date; });
  return out;
}

struct Scrubber::Patterns {
  icu::UnicodeString home;
  std::vector<std::unique_ptr<icu::RegexPattern>> names;  // longest first
};

Scrubber::Scrubber(std::string_view home, const std::vector<std::string>& names)
    : patterns_(std::make_unique<Patterns>()) {
  patterns_->home = u(home);
  std::vector<std::string> unique;
  for (const auto& n : names) {
    if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
  }
  std::vector<std::pair<size_t, std::string>> ordered;
  // `std::move` is only a cast here: the count is taken before `emplace_back` empties the string.
  for (auto& n : unique) ordered.emplace_back(text::graphemeCount(n), std::move(n));
  // Longest first, or "Anna" would be replaced inside "Anna Maria" and leave "[you] Maria".
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [length, name] : ordered) {
    // Names of one or two characters are left out, as they would also hit ordinary short words.
    if (length <= 2) continue;
    // The name must stand free of letters and digits on both sides: "Anna" is found in "/anna/"
    // but not in "Annabel".
    icu::UnicodeString pattern = u"(?<![\\p{L}\\p{N}])" + literal(u(name)) + u"(?![\\p{L}\\p{N}])";
    if (auto p = compile(pattern, UREGEX_CASE_INSENSITIVE)) patterns_->names.push_back(std::move(p));
  }
}

Scrubber::~Scrubber() = default;

std::string Scrubber::operator()(std::string_view text) const {
  icu::UnicodeString s = u(KorvessanLog::redact(text));
  // The given home goes before the general folder pattern and the names, which would both alter
  // the path so that it no longer matched. A home of one character, such as "/", is skipped, or
  // every slash would turn into "~".
  if (patterns_->home.countChar32() > 1) s.findAndReplace(patterns_->home, u"~");

  // Other users' folders, and the home folder when it was not given: the
  // Linux form and the form of files that came from a Mac.
  static const auto homes = compile(u"/(Users|home)/[^/\\s\"':]+");
  s = replaceAll(homes.get(), s, u"/$1/[you]");
  for (const auto& p : patterns_->names) s = replaceAll(p.get(), s, u"[you]");
  return utf8(s);
}

std::string scrub(std::string_view text, std::string_view home, const std::vector<std::string>& names) {
  return Scrubber(home, names)(text);
}

std::string firstCharacters(std::string_view textIn, std::size_t count) {
  icu::UnicodeString s = u(textIn);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the cut counts UTF-16 units instead of whole characters.
  if (U_FAILURE(status)) return utf8(s.tempSubString(0, static_cast<int32_t>(std::min<size_t>(count, INT32_MAX))));
  it->setText(s);
  int32_t end = it->first();
  // `end` stays at the last boundary reached, so a text shorter than `count` comes back whole.
  for (size_t i = 0; i < count; ++i) {
    int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return utf8(s.tempSubStringBetween(0, end));
}

// The cut comes before the folding, so the 140 characters are those of the original message. The
// long form stands first in the pattern, so an id with hyphens becomes one "#" and not several
// pieces. "Request 4711 failed after 2.5 s" gives "Request # failed after # s".
std::string kind(std::string_view kindText, std::string_view message) {
  static const auto numbers = compile(u"[0-9a-fA-F-]{8,}|\\d+(\\.\\d+)?");
  icu::UnicodeString head = u(firstCharacters(message, 140));
  return std::string(kindText) + ": " + utf8(replaceAll(numbers.get(), head, u"#"));
}

}  // namespace korvessan::CrashReporting
