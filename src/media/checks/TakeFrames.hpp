#pragma once

// Upright pictures of one take at times asked one after another, scaled down
// to fit a box, for the measures that look at a few frames of a take: the
// frame shown at a time, taken only when it lies within a tolerance of it.

#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <memory>
#include <optional>

namespace korvessan {

class FrameDecoder;

class TakeFrames {
public:
  // Checks and opens the take's file: throws "source_changed", "file_error",
  // "media_error".
  explicit TakeFrames(const MediaAsset& take);
  ~TakeFrames();
  TakeFrames(const TakeFrames&) = delete;
  TakeFrames& operator=(const TakeFrames&) = delete;

  bool hasPicture() const { return decoder_ != nullptr; }
  // The picture shown at `t` (times at a 600 scale) fitted in `maxWidth` ×
  // `maxHeight`, never enlarged; none when the take gives no frame within
  // `tolerance` of it. Throws "media_stalled" and the decoder's "media_error".
  std::optional<vision::Picture> at(double t, double tolerance, int maxWidth, int maxHeight);

private:
  std::unique_ptr<FrameDecoder> decoder_;
  int rotation_ = 0;
  double origin_ = 0;
};

// A stored picture turned upright by a clockwise quarter-turn rotation in degrees.
vision::Picture turned(const vision::Picture& stored, int degrees);

}  // namespace korvessan
