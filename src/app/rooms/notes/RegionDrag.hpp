#pragma once

// The drags on the picture that draw, move and resize a note's box. All
// geometry is in fractions of the picture (0 to 1, origin top left), as boxes
// are stored; points come in the layer's own coordinates with its size.

#include <optional>
#include <string>

namespace korvessan {

struct RegionBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const RegionBox&, const RegionBox&) = default;
};

struct RegionPoint {
  double x = 0;
  double y = 0;
};

namespace RegionGeometry {

// Every search over the handles goes in this order.
enum class Handle { topLeading, top, topTrailing, trailing, bottomTrailing, bottom, bottomLeading, leading };
inline constexpr Handle handles[] = {Handle::topLeading,     Handle::top,    Handle::topTrailing,   Handle::trailing,
                                     Handle::bottomTrailing, Handle::bottom, Handle::bottomLeading, Handle::leading};
// How near a handle a press must be, on both axes, in points.
inline constexpr double handleReach = 7;
inline constexpr double minimumSide = 0.02;
// A drawn box no larger than this on either side is dropped.
inline constexpr double smallestDrawn = 0.01;
// Without the box tool, a draw starts only past this much movement, in points.
inline constexpr double drawAfter = 3;

RegionPoint point(Handle handle, const RegionBox& box);
// The first handle within reach of `at`; `box` and `at` in points.
std::optional<Handle> handle(RegionPoint at, const RegionBox& box);
// The box after its handle is dragged to `p` (fractions, clamped to 0…1).
RegionBox resized(const RegionBox& box, Handle handle, RegionPoint p, bool keepAspect);
// "Region, 40 by 25 percent, at left 10, top 10".
std::string spoken(const RegionBox& box);
// "40 × 25%".
std::string sizeTag(const RegionBox& box);

}  // namespace RegionGeometry

// One drag gesture over the picture, from its first change to its end.
class RegionDrag {
public:
  enum class Kind { none, draw, move, resize };

  // What the layer knows at a change: its size in points, whether the box
  // tool is on, and the selected note's box when it may still change.
  struct Scene {
    double width = 0;
    double height = 0;
    bool boxTool = false;
    std::optional<RegionBox> editableBox;
  };
  // What a change asks of the film: when `startsDrawing`, clear the live box,
  // turn the box tool on and pause; then show `region` as the live box.
  struct Change {
    bool startsDrawing = false;
    std::optional<RegionBox> region;
  };
  // How a drag ends.
  enum class End { nothing, finishBox, markBox, discard, discardAndToolOff };

  Change changed(const Scene& scene, RegionPoint start, RegionPoint location, bool shift);
  End ended(const std::optional<RegionBox>& region);
  Kind kind() const { return kind_; }

private:
  Kind kind_ = Kind::none;
  RegionPoint start_;
  bool toolWasOn_ = false;
  RegionBox box_;
  RegionGeometry::Handle handle_ = RegionGeometry::Handle::topLeading;
};

}  // namespace korvessan
