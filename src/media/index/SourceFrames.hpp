#pragma once

// Still frames of a take for the picture analysis: upright as shown, scaled
// to fit, read exactly (an exact frame meets every tolerance a caller asks),
// and the small picture chores around them.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

namespace korvessan::SourceFrames {

// One decoded picture, shared by every asked time that falls on its 1/600 s.
using Frame = std::shared_ptr<const vision::Picture>;

// One picture per asked time, in the order asked (a time asked twice gives
// the same picture, read once). Times are clamped into the take, to its last
// frame at most. Throws "frame_unreadable", "cancelled", and the file
// check's errors ("source_changed") as they come.
std::vector<Frame> frames(const MediaAsset& take, const std::vector<double>& times, int maxDimension, double tolerance,
                          std::stop_token stop = {});
// One take held open for several reads, so a caller asking for times in
// turn (batches, then a few looks back) keeps one decoder and its threads:
// it reads on where the next time lies ahead and seeks only back or far.
// The file is checked and its picture stream found on the first read.
class Reader {
public:
  explicit Reader(const MediaAsset& take);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // As `frames` below, on this reader's decoder.
  std::vector<Frame> frames(const std::vector<double>& times, int maxDimension, std::stop_token stop = {});

private:
  struct Open;
  MediaAsset take_;
  std::unique_ptr<Open> open_;
};

// The same pictures as values, for callers that change them.
std::vector<vision::Picture> images(const MediaAsset& take, const std::vector<double>& times, int maxDimension,
                                    double tolerance, std::stop_token stop = {});

// The exact frame at `time`.
vision::Picture image(const MediaAsset& take, double time, int maxDimension, std::stop_token stop = {});

// The frame tool: the exact frame at `time` written as a PNG file, and the
// answer {assetID, take, time, timecode, width, height, path, source}.
// Throws "no_picture" and "invalid_time" before reading anything.
JSONValue frame(const MediaAsset& take, double time, const std::filesystem::path& to, int maxDimension,
                std::stop_token stop = {});

// The picture with its longer side at most `maxDimension`; a small enough one unchanged.
vision::Picture scaled(const vision::Picture& picture, int maxDimension);

// Mean grey of the picture squeezed to 32 × 18, in 0…1; 0.5 for one that can't be read.
double luminance(const vision::Picture& picture);

// A JPEG at `quality` in 0…1, written beside the target and moved over it,
// so a failed write leaves any earlier file whole. Makes the folder.
// Throws "image_write_failed".
void writeJPEG(const vision::Picture& picture, const std::filesystem::path& to, double quality);

}  // namespace korvessan::SourceFrames
