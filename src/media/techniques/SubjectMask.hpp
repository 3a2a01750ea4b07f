#pragma once

// Where the subjects of a picture are, pixel by pixel: a classical segmenter
// standing in for a learned foreground mask. Faces and people seed a graph
// cut; without either, the salient regions do.

#include "media/vision/Vision.hpp"

#include <optional>
#include <vector>

namespace korvessan::SubjectMask {

// Every subject together: a coverage from 0 to 1 per pixel of the picture,
// rows from the top.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<float> values;
};

class Masker {
public:
  virtual ~Masker() = default;
  // None when the picture holds no subject. Throws "analysis_failed".
  virtual std::optional<Coverage> mask(const vision::Picture& picture) = 0;
};

// The calling thread's own standard masker (the engines aren't shared
// between threads). Throws "detector_unavailable" when model data is missing.
Masker& threadMasker();

}  // namespace korvessan::SubjectMask
