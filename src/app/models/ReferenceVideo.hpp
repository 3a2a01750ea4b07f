#pragma once

// The videos a director points the editor at, brought into folders of their
// own inside the film to be studied: a brief's references, and the videos a
// style is made from. A file video is linked, never copied; a link is
// downloaded with yt-dlp.

#include "core/directing/Brief.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

// One video the director gives: a file video when `file` is present (its
// `link` then counts for nothing), else a link video.
struct StyleVideo {
  std::string id;  // a row's identity in lists; a new one for every video
  std::string link;
  std::optional<std::filesystem::path> file;

  bool isFile() const { return file.has_value(); }
  // A video with a fresh id.
  static StyleVideo ofLink(std::string link);
  static StyleVideo ofFile(std::filesystem::path file);

  bool operator==(const StyleVideo&) const = default;
};

size_t hashValue(const StyleVideo& video);

namespace ReferenceVideo {

struct Fetched {
  std::filesystem::path video;
  bool downloaded = false;
};

struct About {
  std::optional<std::string> title;
  std::optional<std::string> by;
  std::vector<std::string> credits;
};

// Puts the video into `folder` (made with its parents): a file video as the
// link "video.<ext>" ("mov" without an extension), never over an entry of
// that name; a link through the downloader. Blocks for the download. Throws
// "write_failed" for the folder, "file_error" for the link, "bad_link" for a
// text that is no link, and the downloader's errors as they are.
Fetched fetch(const StyleVideo& video, const std::filesystem::path& folder);
// Whether a brief reference's path names a video that can be studied: a link
// to a known video site, or a file whose type is a movie. No file or network
// access.
bool isVideo(std::string_view text);
// What the downloader learned of a downloaded video ("video.info.json");
// nothing when there is no such file or it doesn't read.
About about(const std::filesystem::path& folder);
// Deletes the study folders of references no longer in the brief.
void cleanUp(const Brief& brief, const std::filesystem::path& film);
// Deletes the video, partial downloads and frames, keeping the downloader's
// description and the study. A link goes, never what it points to.
void removeVideo(const std::filesystem::path& folder);
// Whether an id may name a folder of its own under "Editor/References": a
// brief (and the editor's brief tool) takes any text as an id.
bool isFolderName(std::string_view id);

}  // namespace ReferenceVideo
}  // namespace korvessan

template <>
struct std::hash<korvessan::StyleVideo> {
  size_t operator()(const korvessan::StyleVideo& v) const { return korvessan::hashValue(v); }
};
