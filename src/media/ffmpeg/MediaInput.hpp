#pragma once

// An outside media file opened for reading with FFmpeg. Outside files are
// untrusted: only the file protocol, only the demuxers of ordinary media
// containers (no playlists, no concatenation, no image sequences), and reads
// that give up when interrupted, so a file on a stuck drive or a pipe nobody
// writes to never holds its reader for good.

#include <atomic>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

extern "C" {
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct AVCodecContext;
struct AVStream;
}

namespace korvessan {

struct PacketFree {
  void operator()(AVPacket* p) const;
};
struct FrameFree {
  void operator()(AVFrame* f) const;
};
struct CodecFree {
  void operator()(AVCodecContext* c) const;
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

PacketPtr newPacket();
FramePtr newFrame();

// FFmpeg's words for an error code.
std::string avErrorText(int err);
// A "media_error" naming what failed and FFmpeg's words.
[[noreturn]] void throwMediaError(std::string_view what, int err);

// FFmpeg's and its encoders' console chatter is not ours to print; failures
// come back as errors. Safe to call from any thread, any number of times.
void quietFFmpeg();

// Whether a codec said, while it worked, that it couldn't get memory. A
// decoder that gets no buffer for a picture goes on to call the pictures
// after it damaged ("no frame!"), so its failure alone can't tell a machine
// short of memory from a broken file. Set on the codec before it is opened,
// so that the threads it decodes on report to it too; outlives the codec.
class CodecMemoryWatch {
public:
  CodecMemoryWatch();
  ~CodecMemoryWatch();
  void watch(AVCodecContext* codec);
  CodecMemoryWatch(const CodecMemoryWatch&) = delete;
  CodecMemoryWatch& operator=(const CodecMemoryWatch&) = delete;

  bool saidShort() const { return short_.load() && !badPicture_.load(); }

private:
  friend void noteCodecLine(void* codec, const char* text);
  std::atomic<bool> short_{false};
  // A picture whose sizes are no picture's fails to get its buffer too.
  std::atomic<bool> badPicture_{false};
};

class MediaInput {
public:
  // Opens `path` and reads its stream parameters. Throws "media_error" when
  // the file cannot be opened or is not a container we read.
  static std::unique_ptr<MediaInput> open(const std::filesystem::path& path, std::stop_token stop = {});
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  AVFormatContext* context() const { return context_; }
  const std::filesystem::path& path() const { return path_; }

  // Makes a blocked or later read return at once with AVERROR_EXIT; it stays so.
  void interrupt() { interrupted_.store(true); }
  bool interrupted() const { return interrupted_.load() || stop_.stop_requested(); }

  // The demuxers an outside file may be read with.
  static const char* allowedFormats();

private:
  MediaInput() = default;
  static int interruptCallback(void* opaque);
  static int readPacket(void* opaque, uint8_t* buf, int size);
  static int64_t seek(void* opaque, int64_t offset, int whence);

  std::filesystem::path path_;
  int fd_ = -1;
  bool regular_ = false;
  AVFormatContext* context_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::atomic<bool> interrupted_{false};
  std::stop_token stop_;
};

}  // namespace korvessan
