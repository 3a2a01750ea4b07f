#pragma once

// Zooms into screen recordings: the moments where the action on screen stays
// in one place, how far to zoom into each, where to shift the zoomed picture,
// and the keyframes that carry one or more moments. Pure arithmetic; the
// operations that write the keys are members of EditWork.

#include "core/extensions/LayoutMeasure.hpp"
#include "core/model/Keyframe.hpp"
#include "core/styles/StyleMoves.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::ZoomPlanner {

// A sample changing this much of the screen is a new page, not activity.
inline constexpr double pageChange = 0.2;

struct Moment {
  double start = 0;  // source seconds
  double end = 0;
  double cx = 0.5;
  double cy = 0.5;
  double w = 0;
  double h = 0;
  bool newPage = false;
  bool operator==(const Moment&) const = default;
};

struct Pair {
  Moment m;
  double scale = 1;
};

struct Rest {
  double scale = 1;
  double x = 0;
  double y = 0;
};

// The clip's visible picture in the frame before any zoom, fractions of the frame.
struct Fitted {
  double w = 1;
  double h = 1;
};

struct Crop {
  double l = 0;
  double r = 0;
  double t = 0;
  double b = 0;
};

using Place = std::function<std::pair<double, double>(const Moment&, double scale)>;
using Keys = std::map<std::string, std::vector<Keyframe>>;

std::vector<Moment> moments(std::vector<ActivitySample> samples, double from, double to, double hold);
double scale(const Moment& moment, const StyleMoves::Zoom& zoom);
std::pair<double, double> offset(double cx, double cy, double scale, Fitted fitted, Crop crop);
// "scale", "x" and "y" lists, or the empty map when there is nothing to key.
Keys keys(const std::vector<Pair>& pairs, double from, double to, const StyleMoves::Zoom& zoom, Rest rest,
          const Place& place);

}  // namespace korvessan::ZoomPlanner
