#pragma once

// A level series: the sample peak and the RMS level of a stretch of sound,
// window by window, in dBFS floored at -120.

#include "core/json/Json.hpp"

#include <cstdint>
#include <vector>

namespace korvessan {

struct Levels {
  double start = 0;
  double every = 0;
  std::vector<double> peakDBFS;
  std::vector<double> rmsDBFS;

  // The most windows a caller may ask for, and the level of silence.
  static constexpr int64_t most = 6000;
  static constexpr double floor = -120.0;

  // {"start", "every" to a millionth, "count", "peakDBFS", "rmsDBFS" to whole dB}.
  JSONValue json() const;

  bool operator==(const Levels&) const = default;
};

// Accumulates one series, frame by frame. Peaks stay in 32-bit floats, sums
// of squares in 64-bit so long windows keep their precision.
class LevelMeter {
public:
  explicit LevelMeter(int64_t windowFrames);

  // One frame of `channels` samples.
  void add(const float* frame, int channels) {
    for (int c = 0; c < channels; ++c) {
      float x = frame[c];
      float magnitude = x < 0 ? -x : x;
      if (magnitude > peak_) peak_ = magnitude;
      double wide = x;
      sum_ += wide * wide;
    }
    samples_ += channels;
    if (++frames_ == window_) close();
  }
  // Closes a partly filled window.
  void flush() {
    if (frames_ > 0) close();
  }

  std::vector<double> peaks;
  std::vector<double> rms;

private:
  void close();

  int64_t window_;
  float peak_ = 0;
  double sum_ = 0;
  int64_t frames_ = 0;
  int64_t samples_ = 0;
};

}  // namespace korvessan
