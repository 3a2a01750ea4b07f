#pragma once

// Slow motion's in-between frames: optical flow (OpenCV's DIS) both ways
// between two neighbouring frames; each in-between frame is both neighbours
// warped to its phase and blended by phase.

#include "media/made/MadePictures.hpp"

#include <memory>
#include <vector>

namespace korvessan::MadeProcessing {

class Interpolation {
public:
  // Throws "slow_motion_unsupported" for sides below 32 pixels, and
  // "invalid_slow_motion" for a factor below 2.
  Interpolation(Size size, int factor);
  ~Interpolation();
  Interpolation(const Interpolation&) = delete;
  Interpolation& operator=(const Interpolation&) = delete;

  const std::vector<float>& phases() const { return phases_; }

  // The frames between `earlier` and `later` (16-bit RGBA of the size given),
  // one per phase, in phase order. Pairs come in presentation order.
  std::vector<Picture> frames(const Picture& earlier, const Picture& later);

private:
  std::vector<Picture> between(const Picture& earlier, const Picture& later);

  struct Flow;
  Size size_;
  std::vector<float> phases_;
  std::shared_ptr<FramePool> destinations_;
  std::unique_ptr<Flow> flow_;
};

// The sharpening stand-in's second half: an unsharp mask (Gaussian of
// σ 1 pixel, amount 0.5) over a 16-bit RGBA picture, in place.
void unsharpMask(Picture& picture);

}  // namespace korvessan::MadeProcessing
