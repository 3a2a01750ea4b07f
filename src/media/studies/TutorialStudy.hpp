#pragma once

// Turning a video's web link into a local file with the outside downloader
// yt-dlp, and the child runs that takes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::TutorialStudy {

// Downloads the video of an http or https link into `folder` (made when
// missing) and returns its "video.mp4"; yt-dlp writes "video.info.json"
// beside it. Blocks until yt-dlp ends: it has no time limit. Throws
// "bad_link" before touching anything, the downloader's own errors, and
// "download_failed" with yt-dlp's last line.
std::filesystem::path download(const std::string& link, const std::filesystem::path& folder);

// The first executable yt-dlp in ~/.local/bin, /usr/local/bin, then each
// absolute PATH folder; none when there is none.
std::optional<std::filesystem::path> downloader();

struct JavaScriptRuntime {
  std::string name;  // "deno" or "node"
  std::filesystem::path url;
  // deno in ~/.deno/bin or /usr/local/bin, else node in /usr/local/bin,
  // /usr/bin or ~/.volta/bin.
  static std::optional<JavaScriptRuntime> find();
};

struct Run {
  int32_t status = 0;  // the exit status; 128 + the signal for a killed child
  std::string output;  // standard output and errors, interleaved as written
};

// Runs `tool` to its end through the child-process registry, with the
// allowed environment, the proxy settings, and a PATH of `path` (when
// given), /usr/local/bin and ours. Throws only when it can't be started.
Run run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
        const std::optional<std::string>& path);

// The link with any user name and password left out, for the log.
std::string withoutUserInfo(const std::string& link);

}  // namespace korvessan::TutorialStudy
