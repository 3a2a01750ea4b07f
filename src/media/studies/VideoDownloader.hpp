#pragma once

// The program's own copy of yt-dlp in the tools folder, confirmed current at
// most once a day against the newest release's published SHA-256 sums. When
// it can't be brought up to date the old copy serves, then an installed one
// (a package's, which is never written).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

class VideoDownloader {
public:
  struct Ready {
    std::filesystem::path tool;
    bool own = false;  // the copy in the tools folder
  };

  static VideoDownloader& shared();

  // A runnable yt-dlp. Concurrent callers while the copy is stale share one
  // update. Throws "downloader_unavailable" only when there is no copy at all.
  Ready ready();

  // The base address of the newest release's files, ending in "/".
  static std::string release();
  // The release's program file for this machine: "yt-dlp_linux", or
  // "yt-dlp_linux_aarch64" on arm64.
  static std::string programName();
  // tools()/"yt-dlp".
  static std::filesystem::path tool();
  // The marker's modification time; none without a readable marker.
  static std::optional<std::chrono::system_clock::time_point> lastChecked();
  // The body of a 200 answer over HTTPS (redirects too). Throws
  // "downloader_unavailable" for another answer and "downloader_unreachable"
  // when no answer came.
  static std::string fetch(const std::string& url);
  // The digest listed for `name` in a SHA-256 sums text, lowercased.
  static std::optional<std::string> checksum(std::string_view name, std::string_view text);
  // Marks the own copy confirmed now; never fails.
  static void touch();
  // Makes the own copy the newest release's verified file.
  static void bringUpToDate();
  // 64 lowercase hexadecimal digits.
  static std::string sha256(std::string_view data);

  // Certificates trusted for the release host in place of the system's
  // (tests serve a release of their own); none restores the system's.
  static void setTrustedCertificates(std::optional<std::string> file);

private:
  std::mutex mutex_;
  std::optional<std::shared_future<void>> updating_;
  uint64_t update_ = 0;  // counts updates, so a late waiter clears only its own
};

}  // namespace korvessan
