/*
 * Draws shadows by filling a shape's alpha, blurring it on the CPU and tinting the result with the
 * item's colour. paint() takes one of three routes: the brand mark, a shape blurred whole, or a
 * nine-slice mask with its middle stretched. The masks come from static caches, each behind its
 * own mutex, so items share them; the tinted copy and the last whole mask stay in the item. The
 * item has to reach margin() past the shape on every side, because paint() finds the shape's size
 * by taking that away from its own.
 */
#include "app/kit/KitShadow.hpp"

#include "app/kit/BrandAssets.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace korvessan {

namespace {

// A blur radius is taken as two standard deviations.
double sigmaFor(double blur) {
  // A negative blur counts as 0, which means no blur at all.
  return std::max(0.0, blur) / 2;
}

// A Gaussian can be split into a pass along the rows and one along the columns, so each pixel
// costs two short sums instead of a whole square of them. `plane` holds width × height values, row
// after row, and is replaced by the result.
void gaussian(std::vector<float>& plane, int width, int height, double sigma) {
  // Beyond three deviations the weights are too small to show. A blur of 12 has a sigma of 6, so
  // the reach is 18 and the kernel has 37 weights.
  int reach = int(std::ceil(3 * sigma));
  // Leaves the plane untouched for a sigma of 0, which would otherwise divide by zero in the
  // kernel.
  if (reach <= 0) return;
  std::vector<float> kernel(2 * reach + 1);
  float sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
  // The weights must add up to 1, or the inside of a large shape would come out lighter or darker
  // than it went in.
  for (auto& k : kernel) k /= sum;
  std::vector<float> out(plane.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float acc = 0;
        for (int i = -reach; i <= reach; ++i) {
          int xi = pass == 0 ? x + i : x, yi = pass == 0 ? y : y + i;
          // Samples outside the plane count as 0 and the rest aren't scaled up for them, so a
          // shape needs an empty margin round it to fade out fully.
          if (xi < 0 || yi < 0 || xi >= width || yi >= height) continue;
          acc += plane[yi * width + xi] * kernel[i + reach];
        }
        out[y * width + x] = acc;
      }
    // The second pass reads what the first wrote, and after the second swap the result is back in
    // the caller's plane.
    plane.swap(out);
  }
}

}  // namespace

KitShadow::KitShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // The setters emit changed() only for a new value, so this one connection repaints for each of
  // them and binding the same value again costs nothing.
  connect(this, &KitShadow::changed, this, [this] { update(); });
}

void KitShadow::setBlur(double v) {
  if (v == blur_) return;
  blur_ = v;
  Q_EMIT changed();
}
void KitShadow::setCornerRadius(double v) {
  if (v == radius_) return;
  radius_ = v;
  Q_EMIT changed();
}
void KitShadow::setOutline(double v) {
  if (v == outline_) return;
  outline_ = v;
  Q_EMIT changed();
}
void KitShadow::setColor(const QColor& v) {
  if (v == color_) return;
  color_ = v;
  Q_EMIT changed();
}

void KitShadow::setTopRadius(double v) {
  if (v == topRadius_) return;
  topRadius_ = v;
  Q_EMIT changed();
}

void KitShadow::setBrandMark(bool v) {
  if (v == brandMark_) return;
  brandMark_ = v;
  Q_EMIT changed();
}

void KitShadow::blurPlane(std::vector<float>& plane, int w, int h, double blur) {
  gaussian(plane, w, h, sigmaFor(blur));
}

int KitShadow::marginFor(double blur) {
  // The kernel's reach plus one spare pixel, so the shadow ends before the picture's edge: a blur
  // of 12 gives 18 + 1 = 19, and no blur gives 0. It must use the same reach as gaussian(), or
  // shadows would be cut off.
  return int(std::ceil(3 * sigmaFor(blur))) + (blur > 0 ? 1 : 0);
}

int KitShadow::margin() const {
  return marginFor(blur_);
}

namespace {

// Fills `r` with the rounded rectangle whose top corners are rounded by
// `top` and bottom ones by `bottom`; above 0, `outline` leaves only a ring
// that wide inside its edge.
void fillShape(QPainter& p, const QRectF& box, double top, double bottom, double outline) {
  auto shape = [](const QRectF& r, double upper, double lower) {
    // A radius is held to half the shorter side, so two corners' arcs never overlap.
    const double t = std::clamp(upper, 0.0, std::min(r.width(), r.height()) / 2);
    const double b = std::clamp(lower, 0.0, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.moveTo(r.left() + t, r.top());
    path.lineTo(r.right() - t, r.top());
    // Qt counts angles anticlockwise from three o'clock, so a sweep of -90 from 90 turns
    // clockwise, the way the path runs round the box.
    path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(r.right(), r.bottom() - b);
    path.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(r.left() + b, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.lineTo(r.left(), r.top() + t);
    path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
    path.closeSubpath();
    return path;
  };
  QPainterPath path = shape(box, top, bottom);
  // With the odd-even rule the inner shape, covered twice, becomes a hole. An outline too wide to
  // leave one fills the shape instead: a box 10 high with an outline of 5 stays solid. The inner
  // radii shrink by the outline to keep the ring even round the corners.
  if (outline > 0 && box.width() > 2 * outline && box.height() > 2 * outline) {
    path.setFillRule(Qt::OddEvenFill);
    path.addPath(shape(box.adjusted(outline, outline, -outline, -outline), std::max(top - outline, 0.0),
                       std::max(bottom - outline, 0.0)));
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPath(path);
}

QImage blurred(const QImage& shape, double sigma) {
  const int w = shape.width(), h = shape.height();
  std::vector<float> plane(std::size_t(w) * h);
  // Rows are reached through constScanLine() because QImage pads each to a multiple of four bytes,
  // so a row can be longer than `w`.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plane[std::size_t(y) * w + x] = shape.constScanLine(y)[x] / 255.f;
  gaussian(plane, w, h, sigma);
  QImage out(w, h, QImage::Format_Alpha8);
  // Clamped before the cast, since a sum a hair above 1 could otherwise wrap round to a tiny
  // alpha.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.scanLine(y)[x] = uchar(std::lround(std::clamp(plane[std::size_t(y) * w + x], 0.f, 1.f) * 255));
  return out;
}

}  // namespace

QImage KitShadow::slices(int radius, double blur, double outline) {
  static std::mutex lock;
  static std::map<std::tuple<int, double, double>, QImage> made;
  std::lock_guard guard(lock);
  auto key = std::make_tuple(radius, blur, outline);
  // A copied QImage shares its pixels and its cacheKey(), by which tinted() knows the same mask
  // again.
  if (auto it = made.find(key); it != made.end()) return it->second;
  // The shape reaches a margin past each corner's curve on every side, so
  // the middle row and column lie where the blur sees one straight edge and
  // the shape's full strength, as on a shape of any larger size.
  const int m = marginFor(blur);
  // For a radius of 10 and a blur of 12 the margin is 19 and the side 2 × (10 + 38) + 1 = 97: two
  // corner slices of 48 and one middle pixel between them.
  const int side = 2 * (radius + 2 * m) + 1;
  QImage shape(side, side, QImage::Format_Alpha8);
  shape.fill(0);
  {
    // The block ends the painter before the pixels are read.
    QPainter p(&shape);
    fillShape(p, QRectF(m, m, side - 2 * m, side - 2 * m), radius, radius, outline);
  }
  QImage out = blurred(shape, sigmaFor(blur));
  made[key] = out;
  return out;
}

QImage KitShadow::markShape(int side, double blur) {
  const QImage& mark = BrandAssets::mark();
  // Returns before the cache is touched, so a missing mark is never stored as a result.
  if (mark.isNull() || side <= 0) return {};
  static std::mutex lock;
  static std::map<std::pair<int, double>, QImage> made;
  std::lock_guard guard(lock);
  const auto key = std::make_pair(side, blur);
  if (auto it = made.find(key); it != made.end()) return it->second;
  const int m = marginFor(blur), whole = side + 2 * m;
  QImage shape(whole, whole, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(m, m, side, side), mark);
  }
  std::vector<float> plane(std::size_t(whole) * whole);
  for (int y = 0; y < whole; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    // Only the mark's alpha is kept; its own colours play no part in the shadow.
    for (int x = 0; x < whole; ++x) plane[y * whole + x] = qAlpha(line[x]) / 255.f;
  }
  gaussian(plane, whole, whole, sigmaFor(blur));
  QImage out(whole, whole, QImage::Format_Alpha8);
  for (int y = 0; y < whole; ++y)
    for (int x = 0; x < whole; ++x)
      out.scanLine(y)[x] = uchar(std::lround(std::clamp(plane[y * whole + x], 0.f, 1.f) * 255));
  // A few sizes a screen shows; a window resized through many keeps none.
  if (made.size() > 16) made.clear();
  // Stored after any clearing, so the newest picture stays. Clearing takes nothing from an item
  // still holding a copy.
  made[key] = out;
  return out;
}

QImage KitShadow::wholeShape(double w, double h, double top, double bottom, double blur, double* scale,
                             double outline) {
  // A blur this wide hides a picture made at a few pixels to its standard
  // deviation, and the blur's cost falls with the square of the scale.
  const double sigma = sigmaFor(blur);
  // A blur of 24 has a sigma of 12, so the picture is made at a third of the size and blurred with
  // a sigma of 4. The scale is handed back before the cache is searched, so a hit reports it too.
  const double s = sigma > 4 ? 4 / sigma : 1;
  *scale = s;
  static std::mutex lock;
  static std::map<std::tuple<double, double, double, double, double, double>, QImage> made;
  std::lock_guard guard(lock);
  const auto key = std::make_tuple(w, h, top, bottom, blur, outline);
  if (auto it = made.find(key); it != made.end()) return it->second;
  const double m = marginFor(blur);
  // Rounded up so that no edge is lost. A width of 101 at a blur of 24 has margins of 37, and 175
  // / 3 becomes 59 pixels, which paint() lays 177 points wide to keep the scale true.
  const int pw = std::max(1, int(std::ceil((w + 2 * m) * s))), ph = std::max(1, int(std::ceil((h + 2 * m) * s)));
  QImage shape(pw, ph, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.scale(s, s);
    fillShape(p, QRectF(m, m, w, h), top, bottom, outline);
  }
  // The deviation shrinks with the picture, as the blur counts in its pixels.
  QImage out = blurred(shape, sigma * s);
  // The sizes a screen's rows share; a shape resized through many keeps none.
  if (made.size() > 64) made.clear();
  made[key] = out;
  return out;
}

const QImage& KitShadow::tinted(const QImage& mask) {
  const auto key = std::make_pair(mask.cacheKey(), quint64(color_.rgba64()));
  // Compares the mask's identity and the colour, not the pixels, so repainting an unchanged shadow
  // skips the tinting.
  if (tinted_.isNull() || key != tintedFor_) {
    tinted_ = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted_.fill(Qt::transparent);
    QPainter p(&tinted_);
    p.drawImage(0, 0, mask);
    // SourceIn keeps the mask's alpha, multiplied by the colour's own, and replaces what was drawn
    // with the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted_.rect(), color_);
    tintedFor_ = key;
  }
  return tinted_;
}

void KitShadow::paint(QPainter* painter) {
  if (brandMark_) {
    // Made at twice the points, as the mark itself is drawn, and laid so
    // its shape's box is the box the item reaches round.
    constexpr double scale = 2;
    const double box = width() - 2 * margin();
    const int side = int(std::lround(box * scale));
    const QImage mask = markShape(side, blur_ * scale);
    if (mask.isNull()) return;
    // Margins are rounded up, so the one at double scale may not be twice the plain one. For a
    // blur of 5, margin() is 9 but the mask's is 16 / 2 = 8 points, so the picture is laid 1 point
    // in.
    const double reach = marginFor(blur_ * scale) / scale;
    const double at = margin() - reach;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(at, at, width() - 2 * at, height() - 2 * at), tinted(mask));
    return;
  }
  const int m = margin();
  const double W = width(), H = height();
  const double w = W - 2 * m, h = H - 2 * m;
  if (w <= 0 || h <= 0) return;
  const int r = int(std::lround(radius_));
  const int c = r + 2 * m;  // a corner slice's side
  // With a radius of 10 and a blur of 12, an item under 96 either way goes this route.
  if (topRadius_ >= 0 || W < 2 * c || H < 2 * c) {
    // Too small for its corners' slices to stand apart, or cornered unlike
    // the slices: the shape blurred whole at its own size.
    const double top = topRadius_ >= 0 ? topRadius_ : radius_;
    const auto key = std::make_tuple(w, h, top, radius_, blur_, outline_);
    // Checked in the item first, which spares the shared cache's lock. The mask and wholeScale_
    // belong together and are only replaced together.
    if (whole_.isNull() || key != wholeFor_) {
      whole_ = wholeShape(w, h, top, radius_, blur_, &wholeScale_, outline_);
      wholeFor_ = key;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, whole_.width() / wholeScale_, whole_.height() / wholeScale_), tinted(whole_));
    return;
  }
  const QImage& slice = tinted(slices(r, blur_, outline_));
  const int side = slice.width();  // 2c + 1
  auto piece = [&](QRectF target, QRect source) { painter->drawImage(target, slice, source); };
  const double midW = W - 2 * c, midH = H - 2 * c;
  piece({0, 0, double(c), double(c)}, {0, 0, c, c});
  piece({W - c, 0, double(c), double(c)}, {side - c, 0, c, c});
  piece({0, H - c, double(c), double(c)}, {0, side - c, c, c});
  piece({W - c, H - c, double(c), double(c)}, {side - c, side - c, c, c});
  // Along a straight edge the blur doesn't change, so one pixel's width of the mask can be
  // stretched to any length without altering the shadow.
  piece({double(c), 0, midW, double(c)}, {c, 0, 1, c});
  piece({double(c), H - c, midW, double(c)}, {c, side - c, 1, c});
  piece({0, double(c), double(c), midH}, {0, c, c, 1});
  piece({W - c, double(c), double(c), midH}, {side - c, c, c, 1});
  piece({double(c), double(c), midW, midH}, {c, c, 1, 1});
}

}  // namespace korvessan
