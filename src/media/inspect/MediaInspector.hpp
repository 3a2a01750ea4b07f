#pragma once

// Every media file the program takes in becomes a MediaAsset here: its
// streams, length, size and modification time, and for anything with a
// picture a small PNG thumbnail. Later reads of a recorded asset go through
// checkedURL, which refuses a file that changed since import.

#include "core/model/MediaAsset.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace korvessan {

// An 8-bit picture, rows top to bottom, pixels interleaved (3 bands RGB, 4 RGBA).
struct PixelImage {
  int width = 0;
  int height = 0;
  int bands = 3;
  std::vector<uint8_t> pixels;
};

namespace MediaInspector {

// Throws "invalid_media", "hdr_not_supported", "unsupported_media", or
// "file_error" / "media_error" when the file system or the media library fails.
MediaAsset inspect(const std::filesystem::path& url, const std::optional<std::filesystem::path>& thumbnailDirectory);

// The file to read an asset from: its path (bookmarks never resolve here),
// after checking that its size and modification time are as recorded.
// Throws "source_changed", or "file_error" when the file cannot be read.
std::filesystem::path checkedURL(const MediaAsset& asset);

// Writes one picture as a PNG file. Throws "image_write_failed".
void writePNG(const PixelImage& image, const std::filesystem::path& to);

// Longest side of a still's thumbnail, and the box a video's first frame fits in.
inline constexpr int stillThumbnailSize = 480;
inline constexpr int videoThumbnailWidth = 480;
inline constexpr int videoThumbnailHeight = 270;

}  // namespace MediaInspector

// Keeps the files of a set of assets readable while it lives. There is no
// sandbox access to open on this system, so `urls` stays empty; creating it
// still checks every file, and fails with "source_changed" for a changed one.
class MediaAccess {
public:
  explicit MediaAccess(const std::vector<MediaAsset>& assets);
  const std::vector<std::filesystem::path>& urls() const { return urls_; }

private:
  std::vector<std::filesystem::path> urls_;
};

}  // namespace korvessan
