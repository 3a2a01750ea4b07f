#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one log of every process: each entry goes to the observer (crash-report
// breadcrumbs), to the systemd journal when there is one, and as one line to
// Korvessan.log, shared by every process of the user. Secrets are removed
// before the message goes anywhere. Logging never fails towards its caller.
namespace korvessan::KorvessanLog {

enum class Level { info, warning, error };

// "info", "warning", "error"; fromRaw is exact and case-sensitive.
std::string_view rawValue(Level level);
std::optional<Level> levelFromRaw(std::string_view raw);
// INFO, WARNING, ERROR: the word in the file.
std::string_view fileWord(Level level);

// Called for every entry with the level, the category and the redacted
// message, on the logging thread and outside every lock of the log.
using Observer = std::function<void(Level level, const std::string& category, const std::string& message)>;
// Replaces the observer; an empty function removes it.
void setObserver(Observer observer);
Observer observer();

// Message first, category second.
void info(std::string_view message, std::string_view category);
void warning(std::string_view message, std::string_view category);
void error(std::string_view message, std::string_view category);
// The whole entry. Note the order: category before message.
void write(Level level, std::string_view category, std::string_view message) noexcept;

// Keys, tokens and passwords in addresses become "•••".
std::string redact(std::string_view text);
// 2026-01-02T03:04:05.678Z (UTC, milliseconds).
std::string stamp(std::chrono::system_clock::time_point time);
// The process name and id, "app[812]"; worked out once.
const std::string& processLabel();
// One whole line of the file, line feed included.
std::string line(Level level, std::string_view category, std::string_view redactedMessage,
                 std::chrono::system_clock::time_point time);

// KORVESSAN_LOG_DIR, else KorvessanTestLogs in the temporary folder under
// test, else $XDG_STATE_HOME/Korvessan/log. Worked out afresh on every call.
std::filesystem::path directory();
std::filesystem::path file();          // directory() / "Korvessan.log"
std::filesystem::path previousFile();  // directory() / "Korvessan.1.log"

inline constexpr int keepDays = 30;
// The file is moved aside once it is larger than this many bytes.
inline constexpr std::uintmax_t rotationBytes = 5'000'000;

// Drops the leading lines older than keepDays from every .log file of the
// folder; a file of only such lines is deleted.
void prune(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);
// The last `count` non-empty lines of file(), in file order.
std::vector<std::string> tail(std::size_t count);

}  // namespace korvessan::KorvessanLog
