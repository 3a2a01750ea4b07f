/*
 * Passes numbers from QML to Timecode, PlainTime and ShapeTag and turns their answers into Qt
 * types, doing no formatting itself.
 */
#include "app/kit/KitTime.hpp"

#include "app/kit/KitValues.hpp"
#include "app/kit/QtText.hpp"
#include "core/model/PlainTime.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvessan {

namespace {

// Pixel sizes come from QML as numbers; anything odd counts as 0.
std::int64_t pixels(double v) {
  // Caught first because clamp() lets NaN through and casting it to an integer is undefined. The
  // limits fit 64 bits, and the cast drops fractions: 1919.9 becomes 1919.
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -1e15, 1e15));
}

}  // namespace

QString KitTime::duration(double seconds) {
  return q(Timecode::duration(seconds));
}
QString KitTime::plain(double seconds) {
  return q(PlainTime::text(seconds));
}
QString KitTime::withFrames(double seconds, double fps) {
  return q(Timecode::withFrames(seconds, fps));
}
QString KitTime::frameOfSecond(double seconds, double fps) {
  return q(Timecode::frameOfSecond(seconds, fps));
}
QString KitTime::labelHelp(double seconds, double fps) {
  return q(Timecode::labelHelp(seconds, fps));
}
QString KitTime::shapeName(double width, double height) {
  return q(ShapeTag::name(pixels(width), pixels(height)));
}
QSizeF KitTime::shapeGlyph(double width, double height) {
  auto g = ShapeTag::glyph(pixels(width), pixels(height));
  return {g.width, g.height};
}

}  // namespace korvessan
