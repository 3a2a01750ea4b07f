#pragma once

// Finding moved footage again and pointing takes at it. There are no file
// bookmarks here: the bytes are kept when given, but only the path decides
// whether a take's file can be reached.

#include "core/json/Coding.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// A take and the file that replaces it, as measured.
struct AssetRelink {
  std::string assetID;
  std::string path;
  int64_t fileSize = 0;
  double modifiedAt = 0;
  MediaTime duration;
  std::optional<std::vector<uint8_t>> bookmark;

  bool operator==(const AssetRelink&) const = default;
};

void toJSON(JSONValue& out, const AssetRelink& r);  // bookmark as Base64 text
void fromJSON(const JsonIn& in, AssetRelink& r);

namespace FootageMatch {

// One frame of the take: 1 / the first video stream's rate when that is
// finite and at least 1, else 1/24.
double frameTolerance(const MediaAsset& asset);
// Whether a file measured at `duration` can stand for the take: any valid
// length for an image, else within a frame (plus a microsecond) of the take's.
bool durationMatches(const MediaAsset& asset, const MediaTime& duration);
// The files whose name (lower-cased, folders ignored) is a take's file name,
// by asset id, each list in path order.
std::map<std::string, std::vector<std::string>> candidates(const std::vector<MediaAsset>& assets,
                                                           const std::vector<std::string>& files);
// Whether something exists at the take's path.
bool isReachable(const MediaAsset& asset);

}  // namespace FootageMatch

// A file path in standard form: absolute, without "." and ".." segments.
std::string standardizedPath(const std::string& path);

}  // namespace korvessan
