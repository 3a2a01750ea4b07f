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
  return std::max(0.0, blur) / 2;
}

void gaussian(std::vector<float>& plane, int width, int height, double sigma) {
  int reach = int(std::ceil(3 * sigma));
  if (reach <= 0) return;
  std::vector<float> kernel(2 * reach + 1);
  float sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
  for (auto& k : kernel) k /= sum;
  std::vector<float> out(plane.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float acc = 0;
        for (int i = -reach; i <= reach; ++i) {
          int xi = pass == 0 ? x + i : x, yi = pass == 0 ? y : y + i;
          if (xi < 0 || yi < 0 || xi >= width || yi >= height) continue;
          acc += plane[yi * width + xi] * kernel[i + reach];
        }
        out[y * width + x] = acc;
      }
    plane.swap(out);
  }
}

}  // namespace

KitShadow::KitShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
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
  return int(std::ceil(3 * sigmaFor(blur))) + (blur > 0 ? 1 : 0);
}

int KitShadow::margin() const {
  return marginFor(blur_);
}

QImage KitShadow::slices(int radius, double blur, double outline) {
  static std::mutex lock;
  static std::map<std::tuple<int, double, double>, QImage> made;
  std::lock_guard guard(lock);
  auto key = std::make_tuple(radius, blur, outline);
  if (auto it = made.find(key); it != made.end()) return it->second;
  int m = marginFor(blur);
  int side = 2 * (radius + m) + 1;
  QImage shape(side, side, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QRectF bounds(m, m, side - 2 * m, side - 2 * m);
    if (outline > 0) {
      QPainterPath ring;
      ring.setFillRule(Qt::OddEvenFill);
      ring.addRoundedRect(bounds, radius, radius);
      const double inner = std::max(radius - outline, 0.0);
      ring.addRoundedRect(bounds.adjusted(outline, outline, -outline, -outline), inner, inner);
      p.drawPath(ring);
    } else {
      p.drawRoundedRect(bounds, radius, radius);
    }
  }
  std::vector<float> plane(std::size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) plane[y * side + x] = shape.constScanLine(y)[x] / 255.f;
  gaussian(plane, side, side, sigmaFor(blur));
  QImage out(side, side, QImage::Format_Alpha8);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      out.scanLine(y)[x] = uchar(std::lround(std::clamp(plane[y * side + x], 0.f, 1.f) * 255));
  made[key] = out;
  return out;
}

QImage KitShadow::markShape(int side, double blur) {
  const QImage& mark = BrandAssets::mark();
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
    for (int x = 0; x < whole; ++x) plane[y * whole + x] = qAlpha(line[x]) / 255.f;
  }
  gaussian(plane, whole, whole, sigmaFor(blur));
  QImage out(whole, whole, QImage::Format_Alpha8);
  for (int y = 0; y < whole; ++y)
    for (int x = 0; x < whole; ++x)
      out.scanLine(y)[x] = uchar(std::lround(std::clamp(plane[y * whole + x], 0.f, 1.f) * 255));
  // A few sizes a screen shows; a window resized through many keeps none.
  if (made.size() > 16) made.clear();
  made[key] = out;
  return out;
}

QImage KitShadow::wholeShape(double w, double h, double top, double bottom, double blur, double* scale) {
  // A blur this wide hides a picture made at a few pixels to its standard
  // deviation, and the blur's cost falls with the square of the scale.
  const double sigma = sigmaFor(blur);
  const double s = sigma > 4 ? 4 / sigma : 1;
  *scale = s;
  const double m = marginFor(blur);
  const int pw = std::max(1, int(std::ceil((w + 2 * m) * s))), ph = std::max(1, int(std::ceil((h + 2 * m) * s)));
  QImage shape(pw, ph, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.scale(s, s);
    const QRectF r(m, m, w, h);
    const double t = std::clamp(top, 0.0, std::min(w, h) / 2), b = std::clamp(bottom, 0.0, std::min(w, h) / 2);
    QPainterPath path;
    path.moveTo(r.left() + t, r.top());
    path.lineTo(r.right() - t, r.top());
    path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(r.right(), r.bottom() - b);
    path.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(r.left() + b, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.lineTo(r.left(), r.top() + t);
    path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
    path.closeSubpath();
    p.drawPath(path);
  }
  std::vector<float> plane(std::size_t(pw) * ph);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) plane[std::size_t(y) * pw + x] = shape.constScanLine(y)[x] / 255.f;
  gaussian(plane, pw, ph, sigma * s);
  QImage out(pw, ph, QImage::Format_Alpha8);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      out.scanLine(y)[x] = uchar(std::lround(std::clamp(plane[std::size_t(y) * pw + x], 0.f, 1.f) * 255));
  return out;
}

void KitShadow::paint(QPainter* painter) {
  if (topRadius_ >= 0 && !brandMark_) {
    const int m = margin();
    const double w = width() - 2 * m, h = height() - 2 * m;
    if (w <= 0 || h <= 0) return;
    const auto key = std::make_tuple(w, h, topRadius_, radius_, blur_);
    if (whole_.isNull() || key != wholeFor_) {
      whole_ = wholeShape(w, h, topRadius_, radius_, blur_, &wholeScale_);
      wholeFor_ = key;
    }
    QImage tinted(whole_.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
      QPainter p(&tinted);
      p.drawImage(0, 0, whole_);
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(tinted.rect(), color_);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, whole_.width() / wholeScale_, whole_.height() / wholeScale_), tinted);
    return;
  }
  if (brandMark_) {
    // Made at twice the points, as the mark itself is drawn, and laid so
    // its shape's box is the box the item reaches round.
    constexpr double scale = 2;
    const double box = width() - 2 * margin();
    const int side = int(std::lround(box * scale));
    const QImage mask = markShape(side, blur_ * scale);
    if (mask.isNull()) return;
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
      QPainter p(&tinted);
      p.drawImage(0, 0, mask);
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(tinted.rect(), color_);
    }
    const double reach = marginFor(blur_ * scale) / scale;
    const double at = margin() - reach;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(at, at, width() - 2 * at, height() - 2 * at), tinted);
    return;
  }
  int r = int(std::lround(radius_));
  int m = margin();
  QImage mask = slices(r, blur_, outline_);
  // Tint the mask with the colour.
  QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(Qt::transparent);
  {
    QPainter p(&tinted);
    p.drawImage(0, 0, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color_);
  }
  const double W = width(), H = height();
  const int c = r + m;            // a corner slice's side
  const int side = mask.width();  // 2c + 1
  if (W < 2 * c || H < 2 * c) {
    painter->drawImage(QRectF(0, 0, W, H), tinted);
    return;
  }
  auto piece = [&](QRectF target, QRect source) { painter->drawImage(target, tinted, source); };
  const double midW = W - 2 * c, midH = H - 2 * c;
  piece({0, 0, double(c), double(c)}, {0, 0, c, c});
  piece({W - c, 0, double(c), double(c)}, {side - c, 0, c, c});
  piece({0, H - c, double(c), double(c)}, {0, side - c, c, c});
  piece({W - c, H - c, double(c), double(c)}, {side - c, side - c, c, c});
  piece({double(c), 0, midW, double(c)}, {c, 0, 1, c});
  piece({double(c), H - c, midW, double(c)}, {c, side - c, 1, c});
  piece({0, double(c), double(c), midH}, {0, c, c, 1});
  piece({W - c, double(c), double(c), midH}, {side - c, c, c, 1});
  piece({double(c), double(c), midW, midH}, {c, c, 1, 1});
}

}  // namespace korvessan
