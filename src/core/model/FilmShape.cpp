/*
 * Turns film shapes into frame sizes and back, names aspect ratios, and works out zoom factors for
 * a picture in a frame. Recognition and naming share one relative tolerance, so slightly rounded
 * sizes still match. Sizes made from a shape are forced to even sides.
 */
#include "core/model/FilmShape.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// A rounded side as an integer; sizes far beyond any picture are held at the
// largest even int64 rather than overflowing.
int64_t evenSide(double x) {
  // Rounding the half and doubling it gives an even number: 607.5 becomes 303.75, then 304, then
  // 608.
  double even = 2 * std::round(x / 2);
  // Written as a negation so that NaN also ends up as 2.
  if (!(even >= 2)) return 2;
  if (even >= 9.2e18) return 9'200'000'000'000'000'000;
  return static_cast<int64_t>(even);
}

// The difference is relative to the named ratio `r`, so `r` must not be zero and the argument
// order matters.
bool within(double r, double x) {
  return std::fabs(r - x) / r < 0.015;
}

}  // namespace

std::string_view FilmShape::label() const {
  return enumName(*this);
}

double FilmShape::ratio() const {
  switch (value_) {
    case wide:
      return 16.0 / 9.0;
    case tall:
      return 0.5625;
    case square:
      return 1.0;
    case feed:
      return 0.8;
  }
  return 1.0;
}

FrameSize FilmShape::size(FrameSize footage) const {
  // The shorter side is kept, at least 2. Footage of 1920x1080 gives base 1080, so tall is 1080 by
  // 1080 / 0.5625 = 1920.
  double base = static_cast<double>(std::max<int64_t>(std::min(footage.width, footage.height), 2));
  double w = base, h = base;
  switch (value_) {
    case wide:
      w = base * 16 / 9;
      break;
    case tall:
      h = base / 0.5625;
      break;
    case square:
      break;
    case feed:
      h = base / 0.8;
      break;
  }
  return {evenSide(w), evenSide(h)};
}

std::optional<FilmShape> FilmShape::of(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return std::nullopt;
  double x = static_cast<double>(width) / static_cast<double>(height);
  for (FilmShape s : allCases)
    if (within(s.ratio(), x)) return s;
  return std::nullopt;
}

std::string FilmShape::label(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return "";
  static constexpr std::pair<double, std::string_view> named[] = {
      {16.0 / 9.0, "16:9"}, {0.5625, "9:16"}, {1.0, "1:1"},        {0.8, "4:5"}, {4.0 / 3.0, "4:3"},
      {0.75, "3:4"},        {2.39, "2.39:1"}, {7.0 / 3.0, "21:9"}, {2.0, "2:1"}, {1.85, "1.85:1"}};
  double x = static_cast<double>(width) / static_cast<double>(height);
  // The first match wins, so table order matters where tolerances overlap: 2.36 lies within 1.5%
  // of both 2.39 and 21:9 and is labelled "2.39:1".
  for (auto [r, text] : named)
    if (within(r, x)) return std::string(text);
  if (x >= 1) return fmt::format("{:.2f}:1", x);
  return fmt::format("1:{:.2f}", 1 / x);
}

namespace FrameFill {

namespace {
struct Sides {
  double sw, sh, fw, fh, fit;
};
// Sides below 1 count as 1, which keeps the divisions here and in the callers away from zero.
Sides sides(FrameSize source, FrameSize frame) {
  auto side = [](int64_t v) { return static_cast<double>(std::max<int64_t>(v, 1)); };
  Sides s{side(source.width), side(source.height), side(frame.width), side(frame.height), 0};
  s.fit = std::min(s.fw / s.sw, s.fh / s.sh);
  return s;
}
}  // namespace

// A 1920x1080 source in a 1080x1920 frame has fit 0.5625 and is shown 1080 by 607.5, so covering
// needs 1920 / 607.5, about 3.16. Matching shapes give 1.
double cover(FrameSize source, FrameSize frame) {
  Sides s = sides(source, frame);
  return std::max(s.fw / (s.sw * s.fit), s.fh / (s.sh * s.fit));
}

// A 3840x2160 source in a 1920x1080 frame has fit 0.5, so the answer is 2. A source smaller than
// the frame gives less than 1.
double sharp(FrameSize source, FrameSize frame) {
  return 1 / sides(source, frame).fit;
}

}  // namespace FrameFill

}  // namespace korvessan
