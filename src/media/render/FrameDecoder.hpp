#pragma once

// Exact pictures of one video stream: the frame shown at a time is the last
// whose timestamp is at or before it, with no tolerance. Times are the take's:
// they count from the container's start, as its sound's do, so a camera file
// whose clock starts late (MPEG-TS) keeps its picture on its sound. Reading forward
// keeps the decoder's state, so sequential times cost one decode each; a
// time behind the current frame, or far ahead of it, seeks first. Every
// packet read goes through the read-stall guard.

#include "media/read/MediaReader.hpp"
#include "media/render/Composition.hpp"
#include "media/render/RenderModel.hpp"

#include <filesystem>
#include <memory>
#include <optional>

extern "C" {
struct AVStream;
}

namespace korvessan {

// The facts of a file's first video stream that the compile needs.
struct SourceVideoTrack {
  int stream = -1;
  int width = 0;  // as stored, before turning upright
  int height = 0;
  MediaRange timeRange;                    // in the take's time
  std::optional<MediaTime> frameDuration;  // 1 / r_frame_rate when known
  int rotation = 0;                        // clockwise quarter turns for upright display, in degrees
  Affine upright;                          // the stored picture to its display: turns and mirrors
};

// None when the file has no video stream.
std::optional<SourceVideoTrack> firstVideoTrack(MediaInput& input);

// The affine that turns a stored picture of `width` × `height` upright by a
// clockwise rotation of `degrees` (0, 90, 180, 270), keeping it at the origin.
Affine uprightTransform(int degrees, int width, int height);

class FrameDecoder {
public:
  // Throws "media_error" when the file or its decoder cannot be opened.
  FrameDecoder(const std::filesystem::path& file, int stream);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  const AVStream* stream() const;
  // The frame shown at `time` (the take's time): none when the stream has
  // no frame at all. Throws "media_stalled" or "media_error".
  const AVFrame* frameAt(const ExactTime& time);
  // The timestamp of the frame last given, in the stream's time base.
  int64_t shownTimestamp() const;

private:
  bool next(FramePtr& into);
  [[noreturn]] void failed(int err) const;
  void seekTo(const ExactTime& time);
  // A take time on the stream's own clock.
  ExactTime onFile(const ExactTime& time) const;

  std::shared_ptr<MediaReader> reader_;
  int stream_ = -1;
  int64_t origin_ = 0;       // the container's start, in AV_TIME_BASE units
  CodecMemoryWatch memory_;  // outlives the decoder
  CodecPtr decoder_;
  FramePtr current_;
  FramePtr pending_;  // decoded past the last time asked for
  bool draining_ = false;
  bool ended_ = false;
};

// The frame as upright 8-bit RGBA, converted with the stream's own matrix
// (BT.709 for untagged HD), values left Rec. 709 encoded.
LayerImage uprightPicture(const AVFrame* frame, int rotation);

}  // namespace korvessan
