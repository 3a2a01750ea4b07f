/*
 * Claims a fresh folder by trying time-stamped names, each one second later than the last, until
 * mkdir succeeds.
 */
#include "app/models/LearnFolder.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

namespace korvessan::LearnFolder {

namespace fs = std::filesystem;

namespace {

// ISO 8601 in UTC, whole seconds, no ":" for a folder name.
std::string stampOf(std::time_t seconds) {
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}-{:02}-{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace

fs::path claim(const fs::path& learn, const std::string& suffix) {
  // If the parent can't be made, the mkdir below fails and its reason is thrown.
  std::error_code ignored;
  fs::create_directories(learn, ignored);
  std::time_t second = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  for (int tries = 0;; ++tries, ++second) {
    const fs::path folder = learn / (stampOf(second) + suffix);
    if (::mkdir(folder.c_str(), 0755) == 0) return folder;
    const int why = errno;
    // Only a taken name is retried: if 09-05-07 exists, 09-05-08 is next. After 3602 taken names
    // (tries 0 to 3601) it throws.
    if (why != EEXIST || tries > 3600)
      throw KorvessanError("file_error", fmt::format("Can’t make the folder {}: {}.", folder.filename().string(),
                                                     std::generic_category().message(why)));
  }
}

}  // namespace korvessan::LearnFolder
