/*
 * Works out, in fractions of the frame, where the camera and the screen recording sit, then turns
 * that into effects for a clip. cameraRect and screenRect share one margin and one split, so their
 * boxes leave a matching gap. For a camera, follow picks crops around the face in the shape of its
 * box, and transform turns them into scale, offset and crop insets. placement carries the same
 * kind of crops as a source and a target rectangle, and card adds the corners, edge and shadow.
 * Sizes are in pixels inside the functions, because shapes hold there and not in fractions, and
 * effect values are rounded to four places on the way out.
 */
#include "core/extensions/LayoutGeometry.hpp"

#include "core/Ids.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace korvessan::LayoutGeometry {

namespace {

using Kind = FrameLayout::Kind;

// Taken from the height alone and used on both axes, so the gaps are equal in pixels: 43.2 on a
// frame 1080 high.
double margin(Size frame) {
  return 0.04 * frame.h;
}

Rect whole() {
  return Rect{0, 0, 1, 1};
}

// The top of the stacked camera: below the screen's 16:9 box, at most 0.64 down.
double stackedSplit(Size frame) {
  // On 1080 by 1920 the margin is 76.8, the 16:9 box is 926.4 by 521.1, and the split falls at
  // 115.2 + 521.1 = 636.3 pixels, well above the 0.64 limit.
  const double m = margin(frame);
  return frame.h * std::min((1.5 * m + (frame.w - 2 * m) * 9.0 / 16.0) / frame.h, 0.64);
}

struct CropSize {
  double w = 0;
  double h = 0;
};

CropSize cropSize(std::optional<double> height, Rect rect, Size frame, Size source) {
  // Width over height of the box in pixels. The floor of one pixel prevents a division by zero for
  // a flat box.
  const double a = (rect.w * frame.w) / std::max(rect.h * frame.h, 1.0);
  // Sized so that the face takes 0.4 of the crop's height: a face of 0.2 gives a crop of 0.5. The
  // crop stays between 0.3 and the full height, and without a face height it is 0.7.
  double ch = height ? std::min(std::max(*height / 0.4, 0.3), 1.0) : 0.28 / 0.4;
  double cw = a * (source.h * ch) / source.w;
  // A box too wide for the source takes the full width and gives up height, which keeps its shape.
  // With a box of 2:1 and a 1920 by 1080 source, a full-height crop would be 1.125 wide, so it
  // becomes 1 by 0.889.
  if (cw > 1) {
    cw = 1;
    ch = source.w / (source.h * a);
  }
  return {cw, ch};
}

// Shifts a crop that would hang over an edge back into the picture without resizing it. It needs a
// size of at most 1, which cropSize ensures.
double held(double v, double size) {
  return std::min(std::max(v, 0.0), 1 - size);
}

Rect around(double cx, double cy, CropSize size) {
  // The crop's centre lies 0.08 of its height below the given point, so the face shows 0.42 of the
  // way down unless an edge stops the crop.
  return Rect{held(cx - size.w / 2, size.w), held(cy + 0.08 * size.h - size.h / 2, size.h), size.w, size.h};
}

JSONValue number(double v) {
  return JSONValue(round4(v));
}

Keyframe smoothKey(double t, double v) {
  return Keyframe(round4(t), round4(v), std::string("smooth"));
}

}  // namespace

double round4(double v) {
  return std::round(v * 10000) / 10000;
}

bool stacks(Size frame) {
  // The height must exceed the width by more than a tenth, so a square frame stays side by side.
  return frame.w * 1.1 < frame.h;
}

Rect cameraRect(const FrameLayout& layout, Size frame) {
  const double W = frame.w, H = frame.h, m = margin(frame);
  double x = 0, y = 0, w = W, h = H;
  switch (layout.kind) {
    case Kind::you:
    case Kind::screen:
      return whole();
    case Kind::screenAndYou: {
      h = H * FrameLayout::height(layout.size);
      // Derived from the height in pixels, so the shape is the same on a wide frame and a tall
      // one.
      w = h * FrameLayout::aspect(layout.shape);
      const bool right =
          layout.corner == FrameLayout::Corner::topRight || layout.corner == FrameLayout::Corner::bottomRight;
      const bool bottom =
          layout.corner == FrameLayout::Corner::bottomLeft || layout.corner == FrameLayout::Corner::bottomRight;
      x = right ? W - m - w : m;
      y = bottom ? H - m - h : m;
      break;
    }
    case Kind::sideBySide:
      if (stacks(frame)) {
        x = m;
        w = W - 2 * m;
        // The screen's box ends half a margin above the split and the camera starts half a margin
        // below it, which leaves one margin between them. screenRect has to use the same split.
        y = 0.5 * m + stackedSplit(frame);
        h = H - m - y;
      } else {
        // The same arrangement across the frame, around a line at 0.64 of the width.
        x = 0.64 * W + 0.5 * m;
        y = m;
        w = W - m - x;
        h = H - 2 * m;
      }
      break;
  }
  return Rect{x / W, y / H, w / W, h / H};
}

Rect screenRect(const FrameLayout& layout, Size frame, Size screen) {
  const double W = frame.w, H = frame.h, m = margin(frame);
  double bx = 0, by = 0, bw = 0, bh = 0;
  if (layout.kind == Kind::you) return whole();
  if (layout.kind == Kind::sideBySide) {
    bx = m;
    by = m;
    if (stacks(frame)) {
      bw = W - 2 * m;
      // Undoes the 1.5 margins that stackedSplit added, which leaves the 16:9 height when the 0.64
      // limit did not apply.
      bh = stackedSplit(frame) - 1.5 * m;
    } else {
      bw = 0.64 * W - 1.5 * m;
      bh = H - 2 * m;
    }
  } else {
    if (layout.screen == FrameLayout::Screen::full) return whole();
    bx = 1.5 * m;
    by = 1.5 * m;
    bw = W - 3 * m;
    bh = H - 3 * m;
  }
  // Fits the whole recording into the box and centres it. A 16:9 recording framed on 1920 by 1080
  // is held by the height, at 1689.6 by 950.4, and the spare 100.8 pixels of width are shared
  // between the two sides.
  const double s = std::min(bw / screen.w, bh / screen.h);
  return Rect{(bx + (bw - screen.w * s) / 2) / W, (by + (bh - screen.h * s) / 2) / H, screen.w * s / W,
              screen.h * s / H};
}

Rect crop(const std::optional<FaceSample>& face, std::optional<double> height, Rect rect, Size frame, Size source) {
  const CropSize size = cropSize(height, rect, frame, source);
  // Without a face the crop aims at the middle, a little above centre.
  return face ? around(face->x, face->y, size) : around(0.5, 0.4, size);
}

Placed place(Rect crop, Rect into, Size frame, Size source) {
  const double W = frame.w, H = frame.h;
  const double f = std::min(W / source.w, H / source.h);
  // Scale is relative to the source fitted inside the frame. It comes from the widths alone, so
  // the crop must already have the shape of the target for the heights to agree.
  const double scale = (into.w * W) / std::max(crop.w * source.w * f, 0.000001);
  const double dw = source.w * f * scale, dh = source.h * f * scale;
  // The offset is measured from the picture's centred position, in fractions of the frame. A full
  // picture of the frame's shape placed in the right half gets scale 0.5 and x = 0.75 - 0.25 -
  // 0.25 = 0.25.
  return Placed{scale, ((into.x + into.w / 2) * W - (W - dw) / 2 - (crop.x + crop.w / 2) * dw) / W,
                ((into.y + into.h / 2) * H - (H - dh) / 2 - (crop.y + crop.h / 2) * dh) / H};
}

std::vector<double> smooth(const std::vector<double>& values, int radius) {
  const auto n = static_cast<std::ptrdiff_t>(values.size());
  std::vector<double> out(values.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    // The window shrinks at the ends and the sum is divided by what it holds, so 0, 3, 6 with
    // radius 1 gives 1.5, 3, 4.5.
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - radius), hi = std::min(n - 1, i + radius);
    double sum = 0;
    for (std::ptrdiff_t j = lo; j <= hi; ++j) sum += values[static_cast<size_t>(j)];
    out[static_cast<size_t>(i)] = sum / static_cast<double>(hi - lo + 1);
  }
  return out;
}

std::vector<CropKey> follow(const FaceTrack* track, double from, double to, Rect rect, Size frame, Size source) {
  const std::vector<FaceSample> samples = track ? track->within(from, to) : std::vector<FaceSample>{};
  // With no face to follow, one fixed crop covers the stretch.
  if (samples.empty()) return {CropKey{from, crop(std::nullopt, std::nullopt, rect, frame, source)}};

  std::vector<double> heights, xs, ys;
  for (const FaceSample& s : samples) {
    heights.push_back(s.h);
    xs.push_back(s.x);
    ys.push_back(s.y);
  }
  std::sort(heights.begin(), heights.end());
  // The median height sets one crop size for the whole stretch, so a brief misreading does not
  // change it and the picture moves without zooming. transform relies on this, since it takes its
  // scale from the first key.
  const CropSize size = cropSize(heights[heights.size() / 2], rect, frame, source);
  xs = smooth(xs, 3);
  ys = smooth(ys, 3);

  std::vector<CropKey> keys;
  for (size_t i = 0; i < samples.size(); ++i) {
    CropKey candidate{samples[i].t, around(xs[i], ys[i], size)};
    if (keys.empty()) {
      keys.push_back(candidate);
      continue;
    }
    const bool last = i + 1 == samples.size();
    // Compared with the last key kept rather than the previous sample, so a slow drift still adds
    // up to a move.
    const CropKey& latest = keys.back();
    const bool apart = candidate.t - latest.t >= 1.999999;
    const bool moved =
        std::fabs(candidate.crop.x - latest.crop.x) > 0.015 || std::fabs(candidate.crop.y - latest.crop.y) > 0.015;
    // A new key needs about two seconds and a shift over 0.015. The last sample gets one
    // regardless, so the movement has an end.
    if ((apart || last) && (moved || last)) keys.push_back(candidate);
  }
  // If just the first and last samples remain and they barely differ, the second goes, and the
  // effect is written with fixed values.
  if (keys.size() == 2 && std::fabs(keys[1].crop.x - keys[0].crop.x) <= 0.015 &&
      std::fabs(keys[1].crop.y - keys[0].crop.y) <= 0.015)
    keys.pop_back();
  return keys;
}

ClipEffect transform(const std::vector<CropKey>& keys, Rect into, Size frame, Size source) {
  ClipEffect effect(newID("fx"), "transform");
  const Rect& first = keys.front().crop;
  const Placed at = place(first, into, frame, source);
  auto cropOf = [](const Rect& c) {
    // Insets from the left, right, top and bottom. The floor catches a tiny negative left by
    // rounding.
    return std::array<double, 4>{c.x, std::max(1 - c.x - c.w, 0.0), c.y, std::max(1 - c.y - c.h, 0.0)};
  };
  const auto sides = cropOf(first);
  JSONValue cropParams = JSONValue::object();
  cropParams["l"] = number(sides[0]);
  cropParams["r"] = number(sides[1]);
  cropParams["t"] = number(sides[2]);
  cropParams["b"] = number(sides[3]);
  effect.params["scale"] = number(at.scale);
  effect.params["crop"] = cropParams;
  // A single crop is written as plain values. With more keys the offsets go into keyframes, and
  // scale stays fixed.
  if (keys.size() == 1) {
    effect.params["x"] = number(at.x);
    effect.params["y"] = number(at.y);
    return effect;
  }
  std::map<std::string, std::vector<Keyframe>> lists;
  for (const CropKey& key : keys) {
    const Placed p = place(key.crop, into, frame, source);
    const auto c = cropOf(key.crop);
    lists["x"].push_back(smoothKey(key.t, p.x));
    lists["y"].push_back(smoothKey(key.t, p.y));
    lists["crop.l"].push_back(smoothKey(key.t, c[0]));
    lists["crop.r"].push_back(smoothKey(key.t, c[1]));
    lists["crop.t"].push_back(smoothKey(key.t, c[2]));
    lists["crop.b"].push_back(smoothKey(key.t, c[3]));
  }
  effect.keys = std::move(lists);
  return effect;
}

ClipEffect placement(const std::vector<CropKey>& keys, Rect into, Size frame, Size source) {
  ClipEffect effect(newID("fx"), "place");
  // The fitted picture may not fill the frame, so crops of it are converted to fractions of the
  // frame. A 4:3 picture in a 16:9 frame covers 0.75 of the width, so its full crop becomes x
  // 0.125 and w 0.75.
  const double f = std::min(frame.w / source.w, frame.h / source.h);
  const double gw = source.w * f / frame.w, gh = source.h * f / frame.h;
  auto from = [&](const Rect& c) {
    return std::array<double, 4>{(1 - gw) / 2 + gw * c.x, (1 - gh) / 2 + gh * c.y, gw * c.w, gh * c.h};
  };
  effect.params["x"] = number(into.x);
  effect.params["y"] = number(into.y);
  effect.params["w"] = number(into.w);
  effect.params["h"] = number(into.h);
  const auto first = from(keys.front().crop);
  static constexpr const char* names[] = {"fromX", "fromY", "fromW", "fromH"};
  // Unlike in transform, the first source rectangle is written even when keyframes follow.
  for (size_t i = 0; i < 4; ++i) effect.params[names[i]] = number(first[i]);
  if (keys.size() == 1) return effect;
  std::map<std::string, std::vector<Keyframe>> lists;
  for (const CropKey& key : keys) {
    const auto v = from(key.crop);
    for (size_t i = 0; i < 4; ++i) lists[names[i]].push_back(smoothKey(key.t, v[i]));
  }
  effect.keys = std::move(lists);
  return effect;
}

std::optional<ClipEffect> card(const FrameLayout& layout, ClipLayout::Role role) {
  double radius = 0, edge = 0, shadow = 0;
  bool backdrop = false;
  if (role == ClipLayout::Role::camera) {
    if (layout.kind == Kind::screenAndYou) {
      radius = FrameLayout::radius(layout.shape);
      edge = 0.35;
      shadow = 0.6;
    } else if (layout.kind == Kind::sideBySide) {
      radius = 0.06;
      edge = 0.2;
      shadow = 0.5;
    } else {
      // A camera that fills the frame has no edge to dress.
      return std::nullopt;
    }
  } else {
    // The background goes with the screen's card, and a chosen edge colour with the camera's.
    backdrop = true;
    if (layout.kind == Kind::sideBySide) {
      radius = 0.03;
      edge = 0.2;
      shadow = 0.5;
    } else if ((layout.kind == Kind::screenAndYou || layout.kind == Kind::screen) &&
               layout.screen == FrameLayout::Screen::framed) {
      radius = 0.03;
      edge = 0.2;
      shadow = 0.55;
    } else {
      return std::nullopt;
    }
  }
  ClipEffect effect(newID("fx"), "card");
  effect.params["radius"] = number(radius);
  effect.params["edge"] = number(edge);
  effect.params["shadow"] = number(shadow);
  if (backdrop) effect.params["background"] = JSONValue(std::string(background));
  if (!backdrop && layout.edge) effect.params["edgeColor"] = JSONValue(*layout.edge);
  return effect;
}

}  // namespace korvessan::LayoutGeometry
