#pragma once

// The CPU side of the filters: numbers a pass takes as uniforms, worked out
// once per picture rather than per pixel.

#include "core/model/Clip.hpp"
#include "media/render/gl/Filters.hpp"

#include <array>
#include <optional>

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

}  // namespace korvessan
