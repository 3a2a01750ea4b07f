#pragma once

// What a player plays: pictures drawn at exact times and the sound beside
// them. A source is used by one playback thread at a time; only cancel()
// may be called from another thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace korvessan::play {

inline constexpr int soundRate = 48000;
inline constexpr int soundChannels = 2;

struct VideoFrame {
  int width = 0;
  int height = 0;
  // Upright 8-bit RGBA, rows packed; shared so a view can keep it cheaply.
  std::shared_ptr<const std::vector<uint8_t>> rgba;
  double time = 0;    // the time asked for, in seconds of the item
  uint64_t item = 0;  // the engine's item it belongs to
};

class FrameSource {
public:
  virtual ~FrameSource() = default;
  // Length in seconds; frames exist for 0 <= t < duration.
  virtual double duration() const = 0;
  // Frames a second (above 0).
  virtual double frameRate() const = 0;
  // The picture shown at `seconds`: the last frame at or before it.
  virtual VideoFrame frame(double seconds) = 0;
  // 48 kHz float stereo, interleaved, for [from, to) clipped to the item;
  // silence where there is no sound; empty when the item has none at all.
  virtual std::vector<float> sound(double from, double to) = 0;
  virtual bool hasSound() const = 0;
  // Asks a frame being drawn on another thread to give up soon (it throws
  // "cancelled"); later calls draw normally.
  virtual void cancel() {}
};

}  // namespace korvessan::play
