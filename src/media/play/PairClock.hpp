#pragma once

// What two linked players share: one clock that both present frames by, and
// one sound output fed by a mixer of their two sounds, only one of which is
// heard. Switching the heard side is a change of gains, so no gap opens.

#include "media/play/PlaybackEngine.hpp"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>

namespace korvessan {

// Seconds that never jump back when the source changes: while the pair's
// sound plays, its output's seconds; otherwise (no device, paused) the steady
// clock. Each switch keeps the time where it was and runs on from there.
class PlaybackClock {
public:
  using Source = std::function<std::optional<double>()>;
  explicit PlaybackClock(play::PlaybackEngine::Clock steady = play::PlaybackEngine::steadySeconds);

  // Any thread.
  double now() const;
  // None: the steady clock.
  void setSoundSource(Source source);
  bool followsSound() const;

private:
  double advance() const;  // under the lock
  play::PlaybackEngine::Clock steady_;
  mutable std::mutex mutex_;
  Source sound_;
  mutable bool anchorPending_ = false;  // the sound's first reading anchors it
  mutable double offset_ = 0;
  mutable double last_ = 0;
};

// Two interleaved inputs of the same layout summed into one output, the heard
// input at gain 1 and the other at 0. The gains are read once per block, so a
// switch lands on a block edge. Safe to switch from any thread while mixing.
class TwoInputMixer {
public:
  void setHeard(int side);  // 0 or 1
  int heard() const { return heard_.load(); }
  float gain(int side) const { return side == heard_.load() ? 1.0f : 0.0f; }
  // `out` gets `samples` values; a missing input counts as silence.
  void mix(const float* first, const float* second, float* out, size_t samples) const;

private:
  std::atomic<int> heard_{0};
};

}  // namespace korvessan
