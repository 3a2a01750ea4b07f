/*
 * Checks and codes a region of the frame; decoding does not run the range check.
 */
#include "core/model/FrameRegion.hpp"

#include <cmath>

namespace korvessan {

bool FrameRegion::isValid() const {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return false;
  // The tolerance applies only to the right and bottom edges: 0.7 + 0.300001 passes and 0.7 + 0.31
  // does not, while a slightly negative `x` or `y` fails.
  return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= 1.00001 && y + height <= 1.00001;
}

void toJSON(JSONValue& out, const FrameRegion& r) {
  out = JSONValue::object();
  put(out, "x", r.x);
  put(out, "y", r.y);
  put(out, "width", r.width);
  put(out, "height", r.height);
}

void fromJSON(const JsonIn& in, FrameRegion& r) {
  in.req("x", r.x);
  in.req("y", r.y);
  in.req("width", r.width);
  in.req("height", r.height);
}

}  // namespace korvessan
