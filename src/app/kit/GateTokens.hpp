#pragma once

// The kit's tokens as plain data, so the numbers can be checked without a
// display; Gate turns them into colours, fonts and curves for the views.

#include "app/kit/GateColorSpace.hpp"

#include <array>
#include <string>
#include <vector>

namespace korvessan::GateTokens {

struct Colour {
  std::string group;  // "steel", "surface", "text", "line", "voice", "state", "material", "button", "prismStops"
  std::string name;   // the index for the lists
  enum class Kind { oklch, white, black } kind = Kind::oklch;
  double lightness = 0, chroma = 0, hue = 0, opacity = 1;
  GateSRGB srgb() const;
};

// Every colour token, the Steel ramp first.
const std::vector<Colour>& colours();

struct Motion {
  std::string name;
  std::array<double, 4> curve;  // Bézier control points; all zero: linear
  double seconds;
  bool linear() const { return curve == std::array<double, 4>{}; }
};
const std::vector<Motion>& motions();

struct Font {
  std::string name;
  double pixels;
  int weight;       // 400 regular, 500 medium, 600 semibold, 700 bold
  bool monospaced;  // the monospaced sibling, whose digits are all one width
};
const std::vector<Font>& fonts();

// The prism's stops sit at these locations, along (0, 0.412) → (1, 0.588).
inline constexpr std::array<double, 4> prismLocations = {0, 0.34, 0.66, 1};
inline constexpr std::array<double, 4> prismLine = {0, 0.412, 1, 0.588};

}  // namespace korvessan::GateTokens
