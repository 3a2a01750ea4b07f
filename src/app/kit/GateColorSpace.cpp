/*
 * Turns an OKLCH colour into gamma-encoded sRGB: lightness, chroma and opacity are brought into
 * range, chroma and hue become two axes, cubes and a matrix give linear light, and each channel is
 * then clipped and encoded by itself.
 */
#include "app/kit/GateColorSpace.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvessan::GateColorSpace {

namespace {

double unit(double v) {
  return v >= 0 ? std::min(v, 1.0) : 0.0;  // NaN fails the test and gives 0
}

double encode(double v) {
  // An out-of-gamut colour gives a linear channel below 0 or above 1.
  if (std::isnan(v) || v < 0) v = 0;
  if (v >= 1) v = 1;
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

}  // namespace

GateSRGB sRGB(double lightness, double chroma, double hue, double opacity) {
  double L = unit(lightness);
  double C = unit(chroma);
  // The fmod of an infinite hue is NaN, which would spoil all three channels, so such a hue counts
  // as 0.
  double angle = std::isfinite(hue) ? std::fmod(hue, 360.0) * std::numbers::pi / 180 : 0.0;
  double a = C * std::cos(angle);
  double b = C * std::sin(angle);
  double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
  double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
  double s_ = L - 0.0894841775 * a - 1.291485548 * b;
  double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  double R = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
  double G = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
  double B = -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s;
  double alpha = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
  return {encode(R), encode(G), encode(B), alpha};
}

}  // namespace korvessan::GateColorSpace
