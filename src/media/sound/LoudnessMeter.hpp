#pragma once

// Loudness of interleaved 32-bit float sound by ITU-R BS.1770-4, in EBU R128
// terms: gated integrated loudness, short-term (3 s) loudness, sample peak
// and true peak from a fixed 4x oversampler. Pure computation: it reads no
// file and knows no clock. Bookkeeping runs in 100 ms steps of
// round(rate / 10) frames.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvessan {

class LoudnessMeter {
public:
  struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  struct ShortTerm {
    double end;
    std::optional<double> lufs;
  };
  struct Peak {
    double start;
    double dBTP;
  };

  LoudnessMeter(double sampleRate, int channels);

  // Any number of samples; a trailing incomplete frame is ignored.
  void add(const float* samples, size_t count);
  void add(const std::vector<float>& samples) { add(samples.data(), samples.size()); }

  std::optional<double> integrated() const;
  std::vector<ShortTerm> shortTerm(double every) const;
  std::vector<Peak> peaks(double every) const;
  double samplePeakDBFS() const;
  double truePeakDBTP() const;
  double seconds() const;
  double sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

  // The loudness of a list of 100 ms step energies; none below -70 LUFS or
  // for an empty list.
  static std::optional<double> level(const std::vector<double>& steps);

  // The oversampler's taps: three phases of 12, phase 1 first.
  static const std::vector<double>& phases();

private:
  void addStereo(const float* samples, size_t frames);

  double sampleRate_;
  int channels_;
  std::vector<double> weights_;
  std::vector<Biquad> shelf_;
  std::vector<Biquad> highPass_;
  std::vector<double> steps_;
  std::vector<double> stepPeaks_;
  double energy_ = 0;
  int64_t count_ = 0;
  double stepPeak_ = 0;
  int64_t stepLength_;
  double peak_ = 0;
  double between_ = 0;
  std::vector<double> recent_;
  int cursor_ = 0;
  // A stereo block's frames, side by side: weighted squares and highest values.
  std::vector<double> sideEnergy_[2];
  std::vector<double> sideHighest_[2];
};

}  // namespace korvessan
