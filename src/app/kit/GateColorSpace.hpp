#pragma once

namespace korvessan {

// Gamma-encoded sRGB, each 0 to 1, and opacity.
struct GateSRGB {
  double red = 0;
  double green = 0;
  double blue = 0;
  double opacity = 0;
  friend bool operator==(const GateSRGB&, const GateSRGB&) = default;
};

namespace GateColorSpace {
// OKLCH (lightness and chroma 0 to 1, hue in degrees) to sRGB, clipped per
// channel; defined for every input, NaN and infinities included.
GateSRGB sRGB(double lightness, double chroma, double hue, double opacity);
}  // namespace GateColorSpace

}  // namespace korvessan
