#pragma once

// The arithmetic of drawing one clip: times, ramps, colours and the
// rectangles and transforms its effects ask for, in render pixels from the
// bottom left. Effect positions are fractions of the frame from its top left.
// The drawing itself reads these and nothing else of the effects.

#include "core/model/Clip.hpp"
#include "media/render/gl/Filters.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvessan::ClipRendering {

// The clip's source time at cut time `t`: NaN when the clip's times have none.
double sourceTime(const Clip& clip, double t);

// The first effect of that name; only the first "stabilize", "transform",
// "pin", "backdrop", "place" and "card" count.
const ClipEffect* first(const Clip& clip, std::string_view name);

// An opaque colour of "#RRGGBB" (either case, "#" optional), straight sRGB
// values; none for anything else.
std::optional<std::array<float, 3>> color(std::string_view text);

// Whether `key` names one of the eleven look filters.
bool isLookFilter(std::string_view key);

// The progress of a dissolve at t, or none outside its window or for
// another type.
std::optional<double> dissolved(const ClipTransition& transition, double cut, double t);

// x' = a x + c y + tx, y' = b x + d y + ty, y upwards.
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform rotate(double radians);
  // This, then `next`.
  Transform then(const Transform& next) const;
  std::array<double, 2> operator()(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
  // The inverse as (a, b, c, d, tx, ty); none when it squeezes to nothing.
  std::optional<std::array<double, 6>> inverse() const;
};

// The stabiliser's transform of a w × h picture at source time s, and its zoom.
struct Stabilized {
  Transform transform;
  double zoom = 1;
};
Stabilized stabilize(const ClipEffect& effect, double w, double h, double s);

// The part of a w × h picture the "transform" effect's crop keeps; none when
// the crops sum to nothing.
std::optional<Rect> cropRect(const ClipEffect* transform, double w, double h, double s);

// Framing of a w × h picture in the bounds, with the "transform" effect's
// scale, offset and rotation.
Transform framing(const Framing& framing, const ClipEffect* transform, double w, double h, const Rect& bounds,
                  double s);

// The pin's corners in render pixels: top left, top right, bottom right, bottom left.
std::array<Vec2, 4> pinCorners(const ClipEffect& pin, const Rect& bounds, double s);

// A mask's rectangle in render pixels.
Rect maskRect(const ClipEffect& mask, const Rect& bounds, std::optional<double> at);

// A "place" effect's from and to rectangles.
std::pair<Rect, Rect> placeRects(const ClipEffect& place, const Rect& bounds, std::optional<double> at);

// The clip's opacity factor at t with its dissolve ramps, and the dip that
// covers it (amount 0 when none).
struct Fade {
  double opacity = 1;
  double dip = 0;
  bool white = false;
};
Fade fade(const Clip& clip, const Framing& framing, const std::optional<ClipTransition>& outgoing, double t, double s);

// The frame of time t at fps: ⌊t·fps + 0.0001⌋. Throws "render_failed" when
// t·fps cannot be placed on 64-bit frames.
int64_t frameIndex(double t, double fps);

}  // namespace korvessan::ClipRendering
