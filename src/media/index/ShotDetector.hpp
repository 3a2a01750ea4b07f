#pragma once

// Cuts a take into shots, and says how alike two pictures are. The print is
// classical, not learned: the picture squeezed to 64 × 64, its gradient
// histogram (HOG) and its colour histogram, each scaled to its share of a
// print of unit length, so prints of one scene lie close and different
// scenes far apart.

#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace korvessan::ShotDetector {

using Print = std::vector<float>;

inline constexpr double rate = 4.0;         // samples a second
inline constexpr float threshold = 0.35f;   // least print distance (exclusive) of a cut
inline constexpr double black = 0.04;       // brightness under which a frame is black
inline constexpr double minimumShot = 0.5;  // seconds between cuts and from either end
inline constexpr int sampleSize = 512;      // longest side of a detection frame

struct Sample {
  double time = 0;  // the grid time asked for
  Print print;
  double luma = 0;
};

struct Result {
  std::vector<std::pair<double, double>> ranges;  // one closed range a shot, sharing bounds
  std::vector<Sample> samples;                    // one a grid time; none when not sampled
};

// Fractions of the frame, origin bottom left: a region left out of the prints.
using Region = vision::Box;

// Throws what the frame reader and the prints throw; "cancelled" on a stop.
Result detect(const MediaAsset& take, const std::optional<Region>& covering = std::nullopt,
              const std::function<void(double)>& progress = {}, std::stop_token stop = {});

// The sample indices where new shots start.
std::vector<size_t> boundaries(const std::vector<double>& times, const std::vector<float>& distances,
                               const std::vector<double>& luma, double duration);

// The exact cut time between two neighbouring samples.
double refine(const MediaAsset& take, const Sample& from, const Sample& to, bool fade,
              const std::optional<Region>& covering, std::stop_token stop = {});

// Blocking; throws "feature_print_failed" for a picture it cannot read.
Print featurePrint(const vision::Picture& picture);
// The prints in order, made in one job on the vision threads; the first failure is thrown.
std::vector<Print> featurePrints(const std::vector<vision::Picture>& pictures);
// Euclidean, summed in 32-bit floats in order; infinite for prints of different lengths.
float distance(const Print& a, const Print& b);

}  // namespace korvessan::ShotDetector
