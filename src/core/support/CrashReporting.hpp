#pragma once

// What crash reports need besides the client itself: the director's switch
// and handled-through date (shared settings), the build's report address, the
// error gate, the scrubber, and the reader of crash files.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::CrashReporting {

using Date = std::chrono::system_clock::time_point;

namespace Key {
inline constexpr std::string_view sends = "sendsCrashReports";
inline constexpr std::string_view handledThrough = "crashReportsHandledThrough";
}  // namespace Key

// The switch; false when absent or not a Boolean.
bool sends();
void setSends(bool on);
// Crash files modified up to this moment are handled; no date removes the key.
std::optional<Date> handledThrough();
void setHandledThrough(std::optional<Date> date);

// The report address the build was configured with (empty: reports are off).
// Tests may replace it within the process.
std::string dsn();
void setDsnOverride(std::optional<std::string> address);

inline constexpr std::int64_t errorsPerRun = 20;

// Lets each distinct error through once, and at most `limit` in all.
class ErrorGate {
public:
  explicit ErrorGate(std::int64_t limit) : limit_(limit) {}
  bool admits(std::string_view kind, std::string_view message);

private:
  std::mutex lock_;
  std::set<std::string> seen_;
  std::int64_t sent_ = 0;
  const std::int64_t limit_;
};

inline constexpr std::array<std::string_view, 2> appProcesses = {"Korvessan", "KorvessanApp"};
inline constexpr std::array<std::string_view, 3> korvessanProcesses = {"Korvessan", "KorvessanApp", "korvessan"};

struct CrashFile {
  std::filesystem::path url;
  Date date;
  std::string process;
  std::optional<std::string> parent;

  bool isKorvessan() const;
  bool isApp() const;
  bool operator==(const CrashFile&) const = default;
};

struct CrashOrigin {
  std::string process;
  std::optional<std::string> parent;
};

// Files of this size or more are never parsed.
inline constexpr std::uintmax_t crashFileLimit = 20'000'000;

// $XDG_STATE_HOME/Korvessan/Crashes; KorvessanTestCrashes in the temporary
// folder under test.
std::filesystem::path diagnosticReports();
// The crash files of our processes and their children modified after `since`,
// oldest first. Nothing here fails: what can't be read is passed over.
std::vector<CrashFile> crashFiles(Date since, const std::filesystem::path& folder);
std::optional<CrashOrigin> read(const std::filesystem::path& file);

// Keys and tokens hidden, the home folder written "~", other users' folders
// and the given names replaced, before any text leaves the computer.
std::string scrub(std::string_view text, std::string_view home, const std::vector<std::string>& names);

// The same scrub with its patterns prepared once, for callers that scrub many
// texts with one home folder and one list of names. Safe from any thread.
class Scrubber {
public:
  Scrubber(std::string_view home, const std::vector<std::string>& names);
  ~Scrubber();
  Scrubber(const Scrubber&) = delete;
  Scrubber& operator=(const Scrubber&) = delete;
  std::string operator()(std::string_view text) const;

private:
  struct Patterns;
  std::unique_ptr<Patterns> patterns_;
};
// The gate's key: ids and numbers folded to "#", past 140 characters ignored.
std::string kind(std::string_view kind, std::string_view message);

// The first `count` user-perceived characters of a text.
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace korvessan::CrashReporting
