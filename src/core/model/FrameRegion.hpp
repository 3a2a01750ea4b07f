#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

namespace korvessan {

// The part of the picture a note points at, as fractions of the frame:
// (0, 0) top left, (1, 1) bottom right, y downwards.
struct FrameRegion {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Finite, inside the frame (with a hair of tolerance for rounding), not empty.
  bool isValid() const;

  friend bool operator==(const FrameRegion&, const FrameRegion&) = default;
};

void toJSON(JSONValue& out, const FrameRegion& r);
void fromJSON(const JsonIn& in, FrameRegion& r);
inline void feed(HashFeed& h, const FrameRegion& r) {
  h(r.x, r.y, r.width, r.height);
}

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::FrameRegion);
