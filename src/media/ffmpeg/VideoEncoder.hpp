#pragma once

// Opening FFmpeg's picture encoders the way our movies are written: x265
// tagged `hvc1` for QuickTime players, x264 High, colour tags on the stream.

#include "media/ffmpeg/MediaInput.hpp"

#include <optional>
#include <string>

namespace korvessan {

struct VideoEncoderSettings {
  enum class Codec { hevcMain10, h264High } codec = Codec::h264High;
  int width = 0;
  int height = 0;
  int timescale = 600;       // the encoder's time base is 1 / timescale
  int framesPerSecond = 30;  // expected rate, rounded
  int keyInterval = 30;      // frames between key frames
  int64_t bitrate = 0;       // average bits a second; 0 leaves the encoder's quality default
  std::string preset = "medium";
  int primaries = 1, transfer = 1, matrix = 1;  // FFmpeg's colour tag values
  bool globalHeader = false;                    // the container wants the parameter sets apart
};

// The encoder, opened; none when FFmpeg cannot open it with these settings.
CodecPtr openVideoEncoder(const VideoEncoderSettings& settings);

}  // namespace korvessan
