/*
 * Works out the numbers for drawing a clip from its times and effects, and keeps no state between
 * calls. Two clocks run through it: `t` is time on the cut and `s` is time in the source, with a
 * conversion from the first to the second. Clip effects are mostly read at source time, while
 * transitions are measured on the cut. Effect positions run downwards from the top left, so each
 * rectangle and offset is flipped here into render space, where y runs upwards.
 */
#include "media/render/ClipRendering.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Looks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvessan::ClipRendering {

namespace {

double number(const ClipEffect* effect, std::string_view key, std::optional<double> at, double fallback) {
  return effect ? effect->number(key, at, fallback) : fallback;
}

}  // namespace

// A clip at 10 s with source start 4 s and speed 2 gives 6 s at t = 11. The result is not clamped,
// so times in the transition handles fall outside the source range.
double sourceTime(const Clip& clip, double t) {
  return clip.sourceRange.start.seconds() + (t - clip.start.seconds()) * clip.speed;
}

// The pointer leads into the clip's own effects and holds only while they are unchanged.
const ClipEffect* first(const Clip& clip, std::string_view name) {
  if (!clip.effects) return nullptr;
  for (const ClipEffect& effect : *clip.effects)
    if (effect.name == name) return &effect;
  return nullptr;
}

std::optional<std::array<float, 3>> color(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  unsigned value = 0;
  for (char ch : text) {
    int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + unsigned(digit);
  }
  // "#FF8000" gives 1, about 0.502 and 0.
  return std::array<float, 3>{((value >> 16) & 0xFF) / 255.f, ((value >> 8) & 0xFF) / 255.f, (value & 0xFF) / 255.f};
}

bool isLookFilter(std::string_view key) {
  return LookFilters::named(key).has_value();
}

std::optional<double> dissolved(const ClipTransition& transition, double cut, double t) {
  double b = transition.before, a = transition.after;
  // The negated comparisons also turn NaN lengths or times into none.
  if (transition.type != "dissolve" || !(b + a > 0) || !(t < cut + a)) return std::nullopt;
  double progress = (t - (cut - b)) / (b + a);
  // Before the window the answer is 0, not none, so an incoming clip stays invisible until its
  // dissolve starts. With the cut at 10 s and 0.5 s on each side, t = 10.25 gives 0.75.
  if (!(progress > 0)) return 0.0;
  return std::min(progress, 1.0);
}

// Positive angles turn anticlockwise, as y points up. Callers negate the effects' degrees, which
// therefore turn clockwise.
Transform Transform::rotate(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// This transform acts on the point first and `n` second, so swapping them changes the result.
Transform Transform::then(const Transform& n) const {
  return {n.a * a + n.c * b, n.b * a + n.d * b,          n.a * c + n.c * d,
          n.b * c + n.d * d, n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

std::optional<std::array<double, 6>> Transform::inverse() const {
  double det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The offset is undone after the linear part: a scale of 2 with tx = 10 inverts to a scale of
  // 0.5 with tx = -5.
  return std::array<double, 6>{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Stabilized stabilize(const ClipEffect& e, double w, double h, double s) {
  double amount = e.number("amount", std::nullopt, 0.5);
  double dx = e.number("dx", s, 0), dy = e.number("dy", s, 0), rotation = e.number("rotation", s, 0);
  // The largest shift among all keyframes is used, not the one at `s`, so the zoom stays constant
  // through the clip.
  double m = 0;
  if (e.keys)
    for (const char* key : {"dx", "dy"}) {
      auto found = e.keys->find(key);
      if (found == e.keys->end()) continue;
      for (const Keyframe& k : found->second) m = std::max(m, std::fabs(k.v));
    }
  // Zooming by twice the largest shift gives each side enough margin to cover it, up to the cap.
  // Amount 0.5 with a shift of 0.04 gives 1.04.
  double zoom = std::min(1 + 2 * amount * m, 1.25);
  // The picture's centre is moved to the origin first so that it turns and zooms about itself.
  Transform t = Transform::translate(-w / 2, -h / 2)
                    .then(Transform::rotate(-(rotation * amount) * std::numbers::pi / 180))
                    .then(Transform::scale(zoom, zoom))
                    .then(Transform::translate(w / 2 + amount * dx * w, h / 2 - amount * dy * h));
  return {t, zoom};
}

std::optional<Rect> cropRect(const ClipEffect* transform, double w, double h, double s) {
  double l = number(transform, "crop.l", s, 0), r = number(transform, "crop.r", s, 0);
  double top = number(transform, "crop.t", s, 0), bottom = number(transform, "crop.b", s, 0);
  if (!(l + r + top + bottom > 0)) return std::nullopt;
  // The bottom crop sets the lower edge because y runs upwards. A width of 1920 with l = 0.1 and r
  // = 0.2 keeps 1344 pixels from x = 192. Heavy crops still leave one pixel.
  return Rect{w * l, h * bottom, std::max(w * (1 - l - r), 1.0), std::max(h * (1 - top - bottom), 1.0)};
}

Transform framing(const Framing& f, const ClipEffect* transform, double w, double h, const Rect& B, double s) {
  // The smaller ratio shows the whole picture, the larger fills the bounds. For 1920 × 1080 in
  // 1080 × 1920 they are 0.5625 and about 1.78.
  double k = f.fit ? std::min(B.width / w, B.height / h) : std::max(B.width / w, B.height / h);
  double u = f.scale * k * number(transform, "scale", s, 1);
  double tx = (B.width - w * u) / 2 + (f.offsetX + number(transform, "x", s, 0)) * B.width + B.x;
  double ty = (B.height - h * u) / 2 - (f.offsetY + number(transform, "y", s, 0)) * B.height + B.y;
  Transform t = Transform::scale(u, u).then(Transform::translate(tx, ty));
  double rotation = number(transform, "rotation", s, 0);
  if (rotation != 0) {
    // Turns about the centre of the picture as already placed, so rotation doesn't move it.
    double cx = tx + w * u / 2, cy = ty + h * u / 2;
    t = t.then(Transform::translate(-cx, -cy))
            .then(Transform::rotate(-rotation * std::numbers::pi / 180))
            .then(Transform::translate(cx, cy));
  }
  return t;
}

// The defaults are the corners of the bounds, so a pin without values leaves the frame in place.
std::array<Vec2, 4> pinCorners(const ClipEffect& pin, const Rect& B, double s) {
  auto point = [&](const char* x, const char* y, double dxDefault, double dyDefault) {
    return Vec2{B.x + pin.number(x, s, dxDefault) * B.width, B.y + B.height - pin.number(y, s, dyDefault) * B.height};
  };
  return {point("tl.x", "tl.y", 0, 0), point("tr.x", "tr.y", 1, 0), point("br.x", "br.y", 1, 1),
          point("bl.x", "bl.y", 0, 1)};
}

Rect maskRect(const ClipEffect& mask, const Rect& B, std::optional<double> at) {
  double x = mask.number("x", at, 0.25), y = mask.number("y", at, 0.25);
  double w = mask.number("w", at, 0.5), h = mask.number("h", at, 0.5);
  // A rectangle starts at its lower edge, which lies y + h below the top. The defaults put it 270
  // pixels above the bottom of a 1080-pixel frame.
  return {B.x + x * B.width, B.y + B.height - (y + h) * B.height, std::max(w * B.width, 1.0),
          std::max(h * B.height, 1.0)};
}

std::pair<Rect, Rect> placeRects(const ClipEffect& place, const Rect& B, std::optional<double> at) {
  auto rect = [&](const char* kx, const char* ky, const char* kw, const char* kh, double dw, double dh) {
    double x = place.number(kx, at, 0), y = place.number(ky, at, 0);
    // The height is limited before the lower edge is worked out, so the top edge stays at y.
    double w = place.number(kw, at, dw), h = std::max(place.number(kh, at, dh), 0.001);
    return Rect{B.x + x * B.width, B.y + B.height - (y + h) * B.height, std::max(w, 0.001) * B.width, h * B.height};
  };
  return {rect("fromX", "fromY", "fromW", "fromH", 1, 1), rect("x", "y", "w", "h", 1, 1)};
}

// Both transitions can act on one clip: dissolves multiply into the opacity, while an outgoing dip
// replaces an incoming one if their windows overlap.
Fade fade(const Clip& clip, const Framing& framing, const std::optional<ClipTransition>& outgoing, double t, double s) {
  Fade out;
  out.opacity = framing.opacity * number(first(clip, "transform"), "opacity", s, 1);
  double start = clip.start.seconds();
  if (const auto& in = clip.transition) {
    if (std::optional<double> d = dissolved(*in, start, t)) {
      out.opacity *= *d;
    } else if (in->isDip() && in->after > 0 && start - 1e-9 <= t && t < start + in->after) {
      out.white = in->type == "dipToWhite";
      // Only the part after the cut belongs to this clip. The cover starts at 1 and clears to 0;
      // with `after` at 0.5 s it is 0.5 a quarter second in.
      out.dip = 1 - (t - start) / in->after;
    }
  }
  if (outgoing) {
    double end = clip.end().seconds();
    if (std::optional<double> d = dissolved(*outgoing, end, t)) {
      out.opacity *= 1 - *d;
    } else if (outgoing->isDip() && outgoing->before > 0 && end - outgoing->before <= t && t < end) {
      out.white = outgoing->type == "dipToWhite";
      // Rises from 0 towards 1 at the cut, where the next clip's dip takes over at 1.
      out.dip = (t - (end - outgoing->before)) / outgoing->before;
    }
  }
  return out;
}

int64_t frameIndex(double t, double fps) {
  // The small addition keeps a product just under a whole number on its frame: 0.29 · 100 comes
  // out slightly below 29 in doubles and would otherwise give 28.
  double x = std::floor(t * fps + 0.0001);
  // 2^63 is the first double past the 64-bit range.
  if (!std::isfinite(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0)
    throw KorvessanError("render_failed", "The frame’s time can’t be placed on the cut’s frames.");
  // Converting a double outside the 64-bit range is undefined, so the check above must come first.
  return static_cast<int64_t>(x);
}

}  // namespace korvessan::ClipRendering
