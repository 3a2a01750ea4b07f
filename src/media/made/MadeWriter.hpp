#pragma once

// Writes a made movie: pictures handed in one by one, colour-tagged and
// encoded (10-bit HEVC in QuickTime, or H.264 High in MPEG-4 arranged for
// playing while it loads), with the sound of a range of the source decoded
// to 24-bit PCM beside them. A file already at the output is removed first;
// a cancel removes the partial file.

#include "media/made/MadeSource.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVStream;
}

namespace korvessan::MadeProcessing {

class Writer {
public:
  enum class Container { quickTime, mpeg4 };
  enum class Codec { hevcMain10, h264High };

  struct Settings {
    std::filesystem::path path;
    Container container = Container::quickTime;
    Codec codec = Codec::hevcMain10;
    Size size;
    int64_t bitrate = 0;
    double fps = 30;
    Colors colors;
    std::optional<std::array<int32_t, 9>> displayMatrix;  // the track's transform; none is upright
    int32_t timescale = 600;
    std::string preset = "medium";
  };

  // Removes what is at the output, then throws "encoder_unavailable" when the
  // encoder takes the settings neither with the given colour tags nor with
  // Rec. 709, "write_failed" when the file cannot be created.
  explicit Writer(const Settings& settings);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The colour tags written: the caller's, or Rec. 709 after the fallback.
  const Colors& colors() const { return colors_; }

  // Adds the sound of `stream` of `source` from `start` to `end` seconds,
  // placed with `start` at time zero. A sound that cannot be read or written
  // as 24-bit PCM is left out.
  void addSound(const Source& source, int stream, double start, double end);
  // Throws "media_unreadable" or "write_failed".
  void start();
  // The picture in the encoder's format, size and colour tags.
  Picture converted(const Picture& picture);
  // Appends a picture in the encoder's format at `time` (units of the timescale).
  void append(const Picture& picture, int64_t time);
  // Ends the movie at `end` (units of the timescale): every sound feed is
  // read to its end first, and no sound runs past `end`.
  void finish(int64_t end);
  // Stops the sound readers and removes the partial file this writer created. Never fails.
  void cancel() noexcept;

private:
  struct SoundFeed;
  void drainVideo(bool flushing);
  bool pumpSound(double until);
  [[noreturn]] void failure(int err) const;

  Settings settings_;
  Colors colors_;
  bool created_ = false;
  bool begun_ = false;
  bool finished_ = false;
  AVFormatContext* context_ = nullptr;
  AVStream* stream_ = nullptr;
  CodecPtr encoder_;
  int64_t frameTicks_ = 1;
  int64_t lastPacketEnd_ = 0;
  std::vector<int64_t> sentTimes_;  // presentation times of the frames sent, in order
  int64_t packetsOut_ = 0;
  bool dtsChecked_ = false;
  bool ownDts_ = false;
  std::vector<std::unique_ptr<SoundFeed>> sounds_;
  std::shared_ptr<FramePool> converted_;
  struct Convert;
  std::unique_ptr<Convert> convert_;
};

}  // namespace korvessan::MadeProcessing
