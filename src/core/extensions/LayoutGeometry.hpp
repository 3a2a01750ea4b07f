#pragma once

// The arithmetic of frame layouts: where the camera and the screen recording
// sit, which part of the camera picture shows (a crop around the face), how
// that crop follows the face, and the effects that carry it to the renderer.
// Pure functions of their arguments.

#include "core/extensions/LayoutMeasure.hpp"
#include "core/model/Clip.hpp"
#include "core/model/ClipEffect.hpp"
#include "core/model/FrameLayout.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::LayoutGeometry {

// Fractions of a picture, origin top left, y down.
struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool operator==(const Rect&) const = default;
};

// Pixels.
struct Size {
  double w = 0;
  double h = 0;
  Size() = default;
  Size(double width, double height) : w(width), h(height) {}
  bool operator==(const Size&) const = default;
};

// A crop of the source at a time of the source.
struct CropKey {
  double t = 0;
  Rect crop;
  bool operator==(const CropKey&) const = default;
};

struct Placed {
  double scale = 1;
  double x = 0;
  double y = 0;
};

inline constexpr const char* background = "#16171A";

// Halves away from zero, four places.
double round4(double v);

// Side by side becomes one above the other on a frame this tall.
bool stacks(Size frame);
Rect cameraRect(const FrameLayout& layout, Size frame);
Rect screenRect(const FrameLayout& layout, Size frame, Size screen);
Rect crop(const std::optional<FaceSample>& face, std::optional<double> height, Rect rect, Size frame, Size source);
Placed place(Rect crop, Rect into, Size frame, Size source);
std::vector<double> smooth(const std::vector<double>& values, int radius);
// Never empty.
std::vector<CropKey> follow(const FaceTrack* track, double from, double to, Rect rect, Size frame, Size source);
ClipEffect transform(const std::vector<CropKey>& keys, Rect into, Size frame, Size source);
ClipEffect placement(const std::vector<CropKey>& keys, Rect into, Size frame, Size source);
std::optional<ClipEffect> card(const FrameLayout& layout, ClipLayout::Role role);

}  // namespace korvessan::LayoutGeometry
