#pragma once

// The feature print of a picture and the distance between two: how alike two
// frames look. The print is classical, not learned: the picture squeezed to
// 64 × 64, its gradient histogram (HOG) and its colour histogram, each of
// unit length and weighted alike, so prints of one scene lie close and
// different scenes far apart.

#include "media/vision/Vision.hpp"

#include <vector>

namespace korvessan::ShotDetector {

using Print = std::vector<float>;

// Blocking; throws "feature_print_failed" for a picture it cannot read.
Print featurePrint(const vision::Picture& picture);
// The prints in order, made in one job on the vision threads; the first failure is thrown.
std::vector<Print> featurePrints(const std::vector<vision::Picture>& pictures);
// Euclidean, summed in 32-bit floats in order; infinite for prints of different lengths.
float distance(const Print& a, const Print& b);

}  // namespace korvessan::ShotDetector
