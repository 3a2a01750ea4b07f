/*
 * Turns the changes of one pointer drag into a box in fractions of the picture. The first change
 * that settles on a kind (resize, move or draw) fixes it for the rest of the gesture, and later
 * changes only compute a new box from it. ended() reports what to do with the result and resets
 * the kind, so it has to be called before the next drag begins. Nothing here touches the film; the
 * caller acts on the returned Change and End.
 */
#include "app/rooms/notes/RegionDrag.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvessan {

namespace {

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// Halves away from zero, as the spoken and shown sizes read.
long whole(double fraction) {
  // For example 0.125 becomes 12.5 and reads as 13.
  return std::lround(fraction * 100);
}

}  // namespace

namespace RegionGeometry {

// Works in whatever unit the box is in; changed() passes points, so that handleReach compares like
// with like.
RegionPoint point(Handle handle, const RegionBox& b) {
  const double minX = b.x, midX = b.x + b.width / 2, maxX = b.x + b.width;
  const double minY = b.y, midY = b.y + b.height / 2, maxY = b.y + b.height;
  switch (handle) {
    case Handle::topLeading:
      return {minX, minY};
    case Handle::top:
      return {midX, minY};
    case Handle::topTrailing:
      return {maxX, minY};
    case Handle::trailing:
      return {maxX, midY};
    case Handle::bottomTrailing:
      return {maxX, maxY};
    case Handle::bottom:
      return {midX, maxY};
    case Handle::bottomLeading:
      return {minX, maxY};
    case Handle::leading:
      return {minX, midY};
  }
  return {minX, minY};
}

std::optional<Handle> handle(RegionPoint at, const RegionBox& box) {
  // In a small box several handles are within reach and the order decides: in a 10 by 10 point
  // box, a press in the middle is 5 from the corners on both axes, and topLeading wins.
  for (Handle h : handles) {
    auto p = point(h, box);
    if (std::abs(p.x - at.x) <= handleReach && std::abs(p.y - at.y) <= handleReach) return h;
  }
  return std::nullopt;
}

RegionBox resized(const RegionBox& box, Handle handle, RegionPoint p, bool keepAspect) {
  // A handle moves only the edges it touches: corners move two, the others one.
  double top = box.y, bottom = box.y + box.height, left = box.x, right = box.x + box.width;
  if (handle == Handle::topLeading || handle == Handle::top || handle == Handle::topTrailing) top = p.y;
  if (handle == Handle::bottomTrailing || handle == Handle::bottom || handle == Handle::bottomLeading) bottom = p.y;
  if (handle == Handle::topLeading || handle == Handle::bottomLeading || handle == Handle::leading) left = p.x;
  if (handle == Handle::topTrailing || handle == Handle::trailing || handle == Handle::bottomTrailing) right = p.x;
  // An edge dragged past its opposite turns the box over. With left 0.2 and right 0.5, dragging
  // the leading handle to 0.7 gives x 0.5 and width 0.2.
  RegionBox out{std::min(left, right), std::min(top, bottom), std::max(std::abs(right - left), minimumSide),
                std::max(std::abs(bottom - top), minimumSide)};
  // The ratio is that of the box before the drag. Top and bottom handles set the width from the
  // height, all others the height from the width: a 0.4 by 0.2 box pulled to width 0.6 becomes 0.3
  // high. A height of 0 has no ratio and is left out.
  if (keepAspect && box.height > 0) {
    const double aspect = box.width / box.height;
    if (handle == Handle::top || handle == Handle::bottom)
      out.width = aspect * out.height;
    else
      out.height = out.width / aspect;
  }
  // The box is first pushed back inside, so x 0.9 with width 0.3 becomes x 0.7. Only a side longer
  // than the whole picture is then cut, to 1.
  out.x = std::min(std::max(out.x, 0.0), std::max(1 - out.width, 0.0));
  out.y = std::min(std::max(out.y, 0.0), std::max(1 - out.height, 0.0));
  out.width = std::min(out.width, 1 - out.x);
  out.height = std::min(out.height, 1 - out.y);
  return out;
}

std::string spoken(const RegionBox& b) {
  return "Region, " + std::to_string(whole(b.width)) + " by " + std::to_string(whole(b.height)) + " percent, at left " +
         std::to_string(whole(b.x)) + ", top " + std::to_string(whole(b.y));
}

std::string sizeTag(const RegionBox& b) {
  return std::to_string(whole(b.width)) + " × " + std::to_string(whole(b.height)) + "%";
}

}  // namespace RegionGeometry

RegionDrag::Change RegionDrag::changed(const Scene& scene, RegionPoint start, RegionPoint location, bool shift) {
  using namespace RegionGeometry;
  Change change;
  // Written as a negation so that NaN is refused too; both sizes are divisors below. The kind
  // stays open, so a later change can still choose it.
  if (!(scene.width > 0) || !(scene.height > 0)) return change;
  // The choice rests on where the press began, not on where the pointer is now. Handles are tested
  // before the inside because their reach overlaps it.
  if (kind_ == Kind::none) {
    bool chosen = false;
    if (!scene.boxTool && scene.editableBox) {
      const auto& b = *scene.editableBox;
      RegionBox inPoints{b.x * scene.width, b.y * scene.height, b.width * scene.width, b.height * scene.height};
      if (auto h = handle(start, inPoints)) {
        kind_ = Kind::resize;
        // The box is kept as it was at the press. Movement is measured from `start`, so applying
        // it to the live box would add the same distance again at each change.
        box_ = b;
        handle_ = *h;
        chosen = true;
      } else if (start.x >= inPoints.x && start.x <= inPoints.x + inPoints.width && start.y >= inPoints.y &&
                 start.y <= inPoints.y + inPoints.height) {
        kind_ = Kind::move;
        box_ = b;
        chosen = true;
      }
    }
    if (!chosen) {
      // Until the pointer has moved more than 3 points the kind stays none and the next change
      // tests again, so a mere click draws nothing.
      if (!scene.boxTool && std::hypot(location.x - start.x, location.y - start.y) <= drawAfter) return change;
      kind_ = Kind::draw;
      start_ = start;
      // Kept because drawing asks the film to turn the tool on; ended() needs to know whether it
      // was on before.
      toolWasOn_ = scene.boxTool;
      change.startsDrawing = true;
    }
  }
  switch (kind_) {
    case Kind::draw: {
      // Both corners are held to the picture and sorted, so any direction works. In a 200 by 100
      // layer, a drag from (50, 20) to (150, 260) gives x 0.25, y 0.2, width 0.5 and height 0.8.
      RegionPoint a{clamp01(start_.x / scene.width), clamp01(start_.y / scene.height)};
      RegionPoint b{clamp01(location.x / scene.width), clamp01(location.y / scene.height)};
      change.region = RegionBox{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
      break;
    }
    case Kind::move: {
      // The position stops at the edge and the size stays: x 0.7 with width 0.2, moved by half the
      // picture, ends at 0.8.
      double x = std::clamp(box_.x + (location.x - start.x) / scene.width, 0.0, std::max(1 - box_.width, 0.0));
      double y = std::clamp(box_.y + (location.y - start.y) / scene.height, 0.0, std::max(1 - box_.height, 0.0));
      change.region = RegionBox{x, y, box_.width, box_.height};
      break;
    }
    case Kind::resize: {
      RegionPoint p{clamp01(location.x / scene.width), clamp01(location.y / scene.height)};
      // Shift is read at each change, so pressing or releasing it midway takes effect at once.
      change.region = resized(box_, handle_, p, shift);
      break;
    }
    case Kind::none:
      break;
  }
  return change;
}

RegionDrag::End RegionDrag::ended(const std::optional<RegionBox>& region) {
  // Reset before anything returns, so every way out leaves the object ready for the next drag.
  const Kind kind = std::exchange(kind_, Kind::none);
  switch (kind) {
    case Kind::move:
    case Kind::resize:
      return End::finishBox;
    case Kind::draw:
      // Both sides must pass the minimum; a long box of almost no height is discarded.
      if (region && region->width > RegionGeometry::smallestDrawn && region->height > RegionGeometry::smallestDrawn)
        return End::markBox;
      return toolWasOn_ ? End::discard : End::discardAndToolOff;
    // The press ended before any kind was chosen, so there is nothing to keep or undo.
    case Kind::none:
      break;
  }
  return End::nothing;
}

}  // namespace korvessan
