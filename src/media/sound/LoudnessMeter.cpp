#include "media/sound/LoudnessMeter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <numeric>
#include <thread>

namespace korvessan {

namespace {

using Biquad = LoudnessMeter::Biquad;

// Stage 1 of the K-weighting: the head's high shelf, by the bilinear
// transform of the standard's analogue design at this rate.
Biquad shelfFor(double fs) {
  double K = std::tan(5284.078578647628 / fs);
  double Q = 0.7071752369554196;
  double Vh = 1.5848647011308556;
  double Vb = 1.2587209302325617;
  double a0 = 1 + K / Q + K * K;
  Biquad q;
  q.b0 = (Vh + Vb * K / Q + K * K) / a0;
  q.b1 = 2 * (K * K - Vh) / a0;
  q.b2 = (Vh - Vb * K / Q + K * K) / a0;
  q.a1 = 2 * (K * K - 1) / a0;
  q.a2 = (1 - K / Q + K * K) / a0;
  return q;
}

// Stage 2: the RLB high-pass; its numerator stays 1, -2, 1.
Biquad highPassFor(double fs) {
  double K = std::tan(119.8061151453059 / fs);
  double Q = 0.5003270373238773;
  double a0 = 1 + K / Q + K * K;
  Biquad q;
  q.b0 = 1;
  q.b1 = -2;
  q.b2 = 1;
  q.a1 = 2 * (K * K - 1) / a0;
  q.a2 = (1 - K / Q + K * K) / a0;
  return q;
}

inline double run(Biquad& q, double x) {
  double y = q.b0 * x + q.b1 * q.x1 + q.b2 * q.x2 - q.a1 * q.y1 - q.a2 * q.y2;
  q.x2 = q.x1;
  q.x1 = x;
  q.y2 = q.y1;
  q.y1 = y;
  return y;
}

double blockLoudness(double energy) {
  return -0.691 + 10 * std::log10(energy);
}

}  // namespace

const std::vector<double>& LoudnessMeter::phases() {
  static std::once_flag once;
  static std::vector<double> taps;
  std::call_once(once, [] {
    taps.resize(36);
    for (int p = 1; p <= 3; ++p) {
      double sum = 0;
      for (int m = 0; m < 12; ++m) {
        double t = m - 6 + p / 4.0;
        double x = std::numbers::pi * t;
        double tap = std::sin(x) / x * (0.5 + 0.5 * std::cos(x / 6));
        taps[(p - 1) * 12 + m] = tap;
        sum += tap;
      }
      for (int m = 0; m < 12; ++m) taps[(p - 1) * 12 + m] /= sum;
    }
  });
  return taps;
}

LoudnessMeter::LoudnessMeter(double sampleRate, int channels)
    : sampleRate_(sampleRate),
      channels_(channels),
      stepLength_(std::max<int64_t>(std::llround(sampleRate / 10), 1)),
      recent_(static_cast<size_t>(24) * std::max(channels, 0), 0.0) {
  for (int c = 0; c < channels; ++c) {
    weights_.push_back(channels == 6 ? std::array{1.0, 1.0, 1.0, 0.0, 1.41, 1.41}[c] : 1.0);
    shelf_.push_back(shelfFor(sampleRate));
    highPass_.push_back(highPassFor(sampleRate));
  }
  phases();
}

void LoudnessMeter::add(const float* samples, size_t count) {
  if (channels_ < 1) return;
  if (channels_ == 2) return addStereo(samples, count / 2);
  const std::vector<double>& taps = phases();
  const size_t frames = count / static_cast<size_t>(channels_);
  for (size_t n = 0; n < frames; ++n) {
    double sum = 0;
    double candidate = stepPeak_;
    for (int c = 0; c < channels_; ++c) {
      double x = samples[n * channels_ + c];
      double magnitude = std::fabs(x);
      peak_ = std::max(peak_, magnitude);
      candidate = std::max(candidate, magnitude);
      double* ring = recent_.data() + 24 * c;
      ring[cursor_] = x;
      ring[cursor_ + 12] = x;
      // Oldest first: the slots after the cursor hold the last 12 samples in order.
      const double* window = ring + cursor_ + 1;
      for (int p = 0; p < 3; ++p) {
        const double* tap = taps.data() + p * 12;
        double v = 0;
        // tap m applies to x[n - m], which sits at window[11 - m].
        for (int m = 0; m < 12; ++m) v += tap[m] * window[11 - m];
        v = std::fabs(v);
        between_ = std::max(between_, v);
        candidate = std::max(candidate, v);
      }
      double y = run(highPass_[c], run(shelf_[c], x));
      sum += weights_[c] * y * y;
    }
    stepPeak_ = candidate;
    energy_ += sum;
    if (++count_ == stepLength_) {
      steps_.push_back(energy_ / static_cast<double>(stepLength_));
      stepPeaks_.push_back(stepPeak_);
      energy_ = 0;
      count_ = 0;
      stepPeak_ = 0;
    }
    cursor_ = (cursor_ + 1) % 12;
  }
}

namespace {

// One side of a stereo block: each frame's weighted K-filtered square and its
// highest sample or oversampled value, over the side's own ring of the last
// 12 samples. The side's highest sample and oversampled value so far are
// raised to this block's.
struct Side {
  double* ring;
  LoudnessMeter::Biquad* shelf;
  LoudnessMeter::Biquad* highPass;
  double weight;
  double peak;
  double between;

  // Everything a frame touches is kept on the running thread's own stack and
  // written back at the end: the two sides' filters and rings sit next to
  // each other, and shared cache lines cost more than the filtering. The
  // last 12 samples are carried along in registers, newest first, rather
  // than read back from a ring just written (a wide read of a narrow store
  // waits for the store to land, and took most of the meter's time).
  void run(const float* samples, size_t frames, int cursor, double* energy, double* highest) {
    const std::vector<double>& taps = LoudnessMeter::phases();
    const double* t0 = taps.data();
    const double* t1 = t0 + 12;
    const double* t2 = t0 + 24;
    // In frame n recent[m] is x[n - m]; before it, recent[m] is x[n - 1 - m],
    // which the ring holds at cursor + 11 - m.
    double recent[12] = {};
    for (int m = 0; m < 11; ++m) recent[m] = ring[cursor + 11 - m];
    LoudnessMeter::Biquad first = *shelf, second = *highPass;
    double top = peak, over = between;
    const double w = weight;
    for (size_t n = 0; n < frames; ++n) {
      const double x = samples[2 * n];
      const double magnitude = std::fabs(x);
      top = std::max(top, magnitude);
#pragma GCC unroll 12
      for (int m = 11; m > 0; --m) recent[m] = recent[m - 1];
      recent[0] = x;
      // Tap m applies to x[n - m]; the sums run in the order of m.
      double v0 = 0, v1 = 0, v2 = 0;
#pragma GCC unroll 12
      for (int m = 0; m < 12; ++m) {
        const double s = recent[m];
        v0 += t0[m] * s;
        v1 += t1[m] * s;
        v2 += t2[m] * s;
      }
      const double between3 = std::max(std::max(std::fabs(v0), std::fabs(v1)), std::fabs(v2));
      over = std::max(over, between3);
      highest[n] = std::max(magnitude, between3);
      const double y = korvessan::run(second, korvessan::run(first, x));
      energy[n] = w * y * y;
    }
    // The ring as the next frame reads it, both copies of each slot.
    const int next = static_cast<int>((static_cast<size_t>(cursor) + frames) % 12);
    for (int m = 1; m < 12; ++m) {
      const int slot = (next + 12 - m) % 12;
      ring[slot] = ring[slot + 12] = recent[m - 1];
    }
    *shelf = first;
    *highPass = second;
    peak = top;
    between = over;
  }
};

}  // namespace

// The stereo mix: each side filtered on a thread of its own when the block is
// long enough to be worth one, then the frames summed in the order above, so
// the figures are the same to the last bit either way. The meter took most of
// a long mix's measuring on one core.
void LoudnessMeter::addStereo(const float* samples, size_t frames) {
  if (frames == 0) return;
  Side left{recent_.data(), &shelf_[0], &highPass_[0], weights_[0], peak_, between_};
  Side right{recent_.data() + 24, &shelf_[1], &highPass_[1], weights_[1], peak_, between_};
  sideEnergy_[0].resize(frames);
  sideEnergy_[1].resize(frames);
  sideHighest_[0].resize(frames);
  sideHighest_[1].resize(frames);
  constexpr size_t besideFrom = 16384;
  if (frames >= besideFrom) {
    std::thread other([&] { right.run(samples + 1, frames, cursor_, sideEnergy_[1].data(), sideHighest_[1].data()); });
    left.run(samples, frames, cursor_, sideEnergy_[0].data(), sideHighest_[0].data());
    other.join();
  } else {
    left.run(samples, frames, cursor_, sideEnergy_[0].data(), sideHighest_[0].data());
    right.run(samples + 1, frames, cursor_, sideEnergy_[1].data(), sideHighest_[1].data());
  }
  peak_ = std::max(left.peak, right.peak);
  between_ = std::max(left.between, right.between);
  const double* energyL = sideEnergy_[0].data();
  const double* energyR = sideEnergy_[1].data();
  const double* highestL = sideHighest_[0].data();
  const double* highestR = sideHighest_[1].data();
  for (size_t n = 0; n < frames; ++n) {
    double sum = 0;
    sum += energyL[n];
    sum += energyR[n];
    energy_ += sum;
    stepPeak_ = std::max(std::max(stepPeak_, highestL[n]), highestR[n]);
    if (++count_ == stepLength_) {
      steps_.push_back(energy_ / static_cast<double>(stepLength_));
      stepPeaks_.push_back(stepPeak_);
      energy_ = 0;
      count_ = 0;
      stepPeak_ = 0;
    }
  }
  cursor_ = static_cast<int>((static_cast<size_t>(cursor_) + frames) % 12);
}

std::optional<double> LoudnessMeter::integrated() const {
  if (steps_.size() <= 3) return std::nullopt;
  std::vector<double> kept;
  for (size_t i = 0; i + 3 < steps_.size(); ++i) {
    double e = (steps_[i] + steps_[i + 1] + steps_[i + 2] + steps_[i + 3]) * 0.25;
    if (e > 0 && blockLoudness(e) > -70) kept.push_back(e);
  }
  if (kept.empty()) return std::nullopt;
  double gate = blockLoudness(std::accumulate(kept.begin(), kept.end(), 0.0) / static_cast<double>(kept.size())) - 10;
  double sum = 0;
  size_t passed = 0;
  for (double e : kept)
    if (blockLoudness(e) > gate) {
      sum += e;
      ++passed;
    }
  if (passed == 0) return std::nullopt;
  return blockLoudness(sum / static_cast<double>(passed));
}

std::optional<double> LoudnessMeter::level(const std::vector<double>& steps) {
  if (steps.empty()) return std::nullopt;
  double mean = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
  if (mean > 0 && blockLoudness(mean) > -70) return blockLoudness(mean);
  return std::nullopt;
}

namespace {

size_t stride(double every) {
  double s = std::round(every * 10);
  return s >= 1 && std::isfinite(s) ? static_cast<size_t>(std::min(s, 1e15)) : 1;
}

}  // namespace

std::vector<LoudnessMeter::ShortTerm> LoudnessMeter::shortTerm(double every) const {
  std::vector<ShortTerm> out;
  size_t n = steps_.size();
  if (n >= 30) {
    size_t step = stride(every);
    for (size_t end = 30; end <= n; end += step)
      out.push_back(
          {static_cast<double>(end) / 10, level(std::vector<double>(steps_.begin() + static_cast<ptrdiff_t>(end - 30),
                                                                    steps_.begin() + static_cast<ptrdiff_t>(end)))});
  } else if (n >= 4) {
    out.push_back({static_cast<double>(n) / 10, level(steps_)});
  }
  return out;
}

std::vector<LoudnessMeter::Peak> LoudnessMeter::peaks(double every) const {
  std::vector<Peak> out;
  size_t step = stride(every);
  for (size_t first = 0; first < stepPeaks_.size(); first += step) {
    size_t last = std::min(first + step, stepPeaks_.size());
    double top = *std::max_element(stepPeaks_.begin() + static_cast<ptrdiff_t>(first),
                                   stepPeaks_.begin() + static_cast<ptrdiff_t>(last));
    out.push_back({static_cast<double>(first) / 10, 20 * std::log10(std::max(top, 1e-12))});
  }
  return out;
}

double LoudnessMeter::samplePeakDBFS() const {
  return 20 * std::log10(std::max(peak_, 1e-12));
}

double LoudnessMeter::truePeakDBTP() const {
  return 20 * std::log10(std::max({peak_, between_, 1e-12}));
}

double LoudnessMeter::seconds() const {
  return static_cast<double>(static_cast<int64_t>(steps_.size()) * stepLength_ + count_) / sampleRate_;
}

}  // namespace korvessan
