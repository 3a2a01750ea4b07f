#pragma once

// The subjects of a picture: the regions a viewer's eye goes to first, from a
// fine-grained static saliency map split at its Otsu threshold.

#include "media/vision/Vision.hpp"

#include <vector>

namespace korvessan::vision {

class SubjectFinder {
public:
  virtual ~SubjectFinder() = default;
  // The boxes of the salient regions over 1 % of the picture, in picture
  // fractions with the origin at the bottom left. Throws "analysis_failed".
  virtual std::vector<Box> salientObjects(const Picture& picture) = 0;
};

// The calling thread's own finder.
SubjectFinder& threadSubjectFinder();

}  // namespace korvessan::vision
