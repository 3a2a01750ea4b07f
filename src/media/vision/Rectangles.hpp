#pragma once

// Rectangles in a picture (screens, windows, signs) and their following from
// one picture to the next. Corners are picture fractions with the origin at
// the bottom left, as everywhere in this layer.

#include "media/vision/Vision.hpp"

#include <memory>
#include <vector>

namespace korvessan::vision {

struct RectangleRequest {
  double minimumAspectRatio = 0.2;  // shorter side over longer side
  double maximumAspectRatio = 1.0;
  double minimumSize = 0.08;  // shorter side, over the picture's shorter side
  int maximumObservations = 8;
  double minimumConfidence = 0.4;
  double quadratureTolerance = 30;  // degrees off a right angle at any corner
};

struct Rectangle {
  Point topLeft, topRight, bottomRight, bottomLeft;
  double confidence = 0;  // 0…1
};

class RectangleDetector {
public:
  virtual ~RectangleDetector() = default;
  // The rectangles found within the request's limits, largest first. Throws
  // "analysis_failed".
  virtual std::vector<Rectangle> detect(const Picture& picture, const RectangleRequest& request) = 0;
};

// Follows one rectangle through a run of pictures, each from the last
// picture it was seen in.
class RectangleTracker {
public:
  virtual ~RectangleTracker() = default;
  // Starts a run: the rectangle as it is in `first`.
  virtual void start(const Picture& first, const Rectangle& rectangle) = 0;
  // The rectangle in the next picture with its confidence; a confidence of
  // 0.3 or less means lost, and the run goes on from where it was last seen.
  // Throws "analysis_failed".
  virtual Rectangle next(const Picture& picture) = 0;
};

RectangleDetector& threadRectangleDetector();
std::unique_ptr<RectangleTracker> newRectangleTracker();

}  // namespace korvessan::vision
