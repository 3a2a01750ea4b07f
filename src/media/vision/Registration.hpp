#pragma once

// How the camera moved between two neighbouring pictures.

#include "media/vision/Vision.hpp"

#include <array>
#include <optional>

namespace korvessan::vision {

// The camera's move from one picture to the next, as the picture's content
// moved on screen: pixels right and up, radians clockwise.
struct Motion {
  double tx = 0;
  double ty = 0;
  double angle = 0;
};

class Registration {
public:
  virtual ~Registration() = default;
  // None when the two pictures can't be aligned. Throws "analysis_failed".
  virtual std::optional<Motion> motion(const Picture& from, const Picture& to) = 0;
};

Registration& threadRegistration();

}  // namespace korvessan::vision
