/*
 * Maps one source at a time, the sound output or the steady clock, onto a time that never runs
 * back: an offset joins the source to last_, the latest time given out, which reads and switches
 * alike move on under the mutex.
 */
#include "media/play/PairClock.hpp"

#include <cmath>

namespace korvessan {

PlaybackClock::PlaybackClock(play::PlaybackEngine::Clock steady) : steady_(std::move(steady)) {
  last_ = steady_();
}

double PlaybackClock::advance() const {
  if (sound_) {
    const auto t = sound_();
    // An output with no reading yet (starting, stalled) holds the time.
    if (!t || !std::isfinite(*t)) return last_;
    // With last_ at 12.0 and a first reading of 0.3 the offset becomes 11.7, so a later reading of
    // 1.3 gives 13.0.
    if (anchorPending_) {
      offset_ = last_ - *t;
      anchorPending_ = false;
    }
    // An output that restarts never takes the time back.
    last_ = std::max(last_, *t + offset_);
  } else {
    last_ = std::max(last_, steady_() + offset_);
  }
  return last_;
}

double PlaybackClock::now() const {
  std::lock_guard lock(mutex_);
  return advance();
}

void PlaybackClock::setSoundSource(Source source) {
  std::lock_guard lock(mutex_);
  // Brings last_ up to date by the old source, since the new offset is taken from it.
  advance();
  sound_ = std::move(source);
  anchorPending_ = static_cast<bool>(sound_);
  if (!sound_) offset_ = last_ - steady_();
}

bool PlaybackClock::followsSound() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(sound_);
}

void TwoInputMixer::setHeard(int side) {
  heard_.store(side == 1 ? 1 : 0);
}

void TwoInputMixer::mix(const float* first, const float* second, float* out, size_t samples) const {
  const int heard = heard_.load();
  const float a = heard == 0 ? 1.0f : 0.0f;
  const float b = 1.0f - a;
  for (size_t i = 0; i < samples; ++i) out[i] = (first ? first[i] * a : 0.0f) + (second ? second[i] * b : 0.0f);
}

}  // namespace korvessan
