#pragma once

// The CPU side of the filters: numbers a pass takes as uniforms, worked out
// once per picture rather than per pixel.

#include "core/model/Clip.hpp"
#include "media/render/gl/Filters.hpp"

#include <array>
#include <optional>
#include <vector>

namespace korvessan {

// Channel gains that carry the white of (6500 K, tint 0) to that of
// (6500 + temperature K, tint): a warmer target warms the picture, a positive
// tint moves it towards magenta. Whites come from the Planckian locus
// (1667–25000 K) in linear Rec. 709; the gains keep luminance.
std::array<double, 3> whiteBalanceGains(double temperature, double tint);

// One opaque linear colour graded as the compositor's passes grade a clip:
// exposure, then white balance, then colour controls, each only when set.
// The balance match measures its grades with it, so they render as measured.
std::array<double, 3> graded(std::array<double, 3> rgb, const ColorGrade& grade);

// Taps on each side of a Gaussian of `sigma`.
int blurRadius(double sigma);

// Row-major 3×3 carrying the rectangle's corners (bottom left, bottom right,
// top right, top left) to the four points; none when they are degenerate.
std::optional<std::array<double, 9>> homography(const Rect& from, const std::array<Vec2, 4>& to);
std::optional<std::array<double, 9>> invert3(const std::array<double, 9>& m);

// A 3D LUT applied to opaque linear light on the CPU, as the LUT pass
// applies it: into Rec. 709, clipped, read between the eight nearest entries,
// back into light, and mixed with the light it came from by `strength`.
class LightCube {
public:
  // `dimension`³ entries of (r, g, b, 1) floats, red fastest; none when the
  // size doesn't say a cube.
  static std::optional<LightCube> make(int dimension, const void* data, size_t bytes, double strength);
  // `pixels` × (r, g, b) in place.
  void apply(float* rgb, size_t pixels) const;

private:
  int n_ = 0;
  float strength_ = 1;
  std::vector<float> entries_;  // r, g, b of each entry
};

}  // namespace korvessan
