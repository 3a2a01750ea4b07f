#pragma once

// One take played from its file: exact pictures of its first video stream
// (decoding on from the previous key frame after a seek, straight on while
// playing) and its first sound stream at 48 kHz stereo. Times count from the
// take's own start, as everywhere else a take is timed.

#include "media/play/FrameSource.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvessan {
class FrameDecoder;
class MediaReader;
}  // namespace korvessan

namespace korvessan::play {

class TakeSource : public FrameSource {
public:
  // Throws "media_error" when the file cannot be read, "no_media" when it has
  // neither picture nor sound. A file of sound alone gives empty frames (no
  // size, no pixels) and its sound.
  explicit TakeSource(const std::filesystem::path& file);
  ~TakeSource() override;

  double duration() const override { return duration_; }
  double frameRate() const override { return frameRate_; }
  VideoFrame frame(double seconds) override;
  std::vector<float> sound(double from, double to) override;
  bool hasSound() const override { return soundStream_ >= 0; }

private:
  struct Block {
    double start = 0;
    std::vector<float> samples;
  };
  void startSound(double from);
  void stopSound();

  std::filesystem::path file_;
  std::unique_ptr<FrameDecoder> decoder_;  // none for a file of sound alone
  int rotation_ = 0;
  double origin_ = 0;  // file seconds of the take's time 0
  double duration_ = 0;
  double frameRate_ = 25;
  int soundStream_ = -1;

  // Sound is decoded on a thread of its own into a short queue, so playing
  // reads it on without reopening; a jump elsewhere starts it anew.
  std::jthread soundThread_;
  std::mutex soundLock_;
  std::condition_variable_any soundChanged_;
  std::deque<Block> blocks_;
  size_t queuedFrames_ = 0;
  bool soundEnded_ = false;
  std::exception_ptr soundError_;
  double nextSound_ = -1;  // where the next asked-for sound should start
  std::vector<float> carry_;
  double carryStart_ = 0;
};

}  // namespace korvessan::play
