#pragma once

// A movie being written by FFmpeg, with the source's track ids kept.

#include "media/ffmpeg/MediaInput.hpp"

#include <filesystem>

extern "C" {
struct AVRational;
}

namespace korvessan {

// Copies what travels with a stream besides its codec: the display matrix,
// the language, the disposition; the stream id (the track id) when set, else
// the one-based position.
void copyStreamExtras(const AVStream* in, AVStream* out);

class MediaOutput {
public:
  // Creates the file, QuickTime unless `format` names another of FFmpeg's
  // muxers ("mp4"). Throws "media_error".
  explicit MediaOutput(const std::filesystem::path& path, const char* format = "mov");
  ~MediaOutput();
  MediaOutput(const MediaOutput&) = delete;
  MediaOutput& operator=(const MediaOutput&) = delete;

  AVFormatContext* context() const { return context_; }
  // A stream taking the packets of `in` as they are.
  AVStream* addCopyOf(const AVStream* in);
  // Writes the header; `faststart` is left off.
  void begin(bool faststart);
  // Writes one packet of a stream whose times are in `from` (the packet is consumed).
  void write(AVPacket* packet, AVRational from, AVStream* to);
  // Writes the index and closes the file.
  void finish();

private:
  std::filesystem::path path_;
  AVFormatContext* context_ = nullptr;
  bool begun_ = false;
  bool finished_ = false;
};

}  // namespace korvessan
