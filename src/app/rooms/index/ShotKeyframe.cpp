/*
 * Shows a shot's picture either from a file or by painting placeholder art. setKeyframe() parses
 * the text once: a descriptor is kept for paint(), and other text goes to the Thumbnail base as a
 * path.
 */
#include "app/rooms/index/ShotKeyframe.hpp"

#include "app/kit/FootageArtPainter.hpp"

#include <QPainter>

#include <charconv>
#include <cmath>

namespace korvessan {

namespace {

std::vector<std::string> pieces(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    const size_t end = std::min(s.find(':', at), s.size());
    if (end > at) out.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

double number(const std::vector<std::string>& p, size_t i, double fallback) {
  if (i >= p.size()) return fallback;
  double v = 0;
  const auto [end, error] = std::from_chars(p[i].data(), p[i].data() + p[i].size(), v);
  // The whole piece must be a finite number: "1.5x", "inf" and "nan" all give the fallback.
  if (error != std::errc() || end != p[i].data() + p[i].size() || !std::isfinite(v)) return fallback;
  return v;
}

}  // namespace

ShotKeyframe::ShotKeyframe(QQuickItem* parent) : Thumbnail(parent) {}

std::optional<KeyframeDescriptor> ShotKeyframe::descriptor(const std::string& keyframe) {
  if (!keyframe.starts_with("preview:")) return std::nullopt;
  const auto p = pieces(keyframe);
  KeyframeDescriptor d;
  if (p.size() > 1) d.art = footageArtNamed(p[1]);
  d.scale = number(p, 2, 1);
  d.x = number(p, 3, 0.5);
  d.y = number(p, 4, 0.5);
  // The text holds a factor around 1 and the descriptor an offset around 0, so 0.85 becomes −0.15.
  d.brightness = number(p, 5, 1) - 1;
  return d;
}

void ShotKeyframe::setKeyframe(const QString& value) {
  if (value == keyframe_) return;
  keyframe_ = value;
  descriptor_ = descriptor(value.toStdString());
  // An empty path keeps the base from treating a descriptor as a file.
  setPath(descriptor_ ? QString() : value);
  update();
  Q_EMIT keyframeChanged();
}

void ShotKeyframe::paint(QPainter* painter) {
  if (!descriptor_) return Thumbnail::paint(painter);
  clipCorners(painter);
  const QSizeF box(width(), height());
  painter->setClipRect(QRectF(QPointF(0, 0), box), Qt::IntersectClip);
  painter->save();
  const QPointF about(descriptor_->x * box.width(), descriptor_->y * box.height());
  // Moving there, scaling and moving back keeps this point fixed: at scale 1.75 and x 0.70 in a
  // box 100 wide, 70 stays at 70 while 0 goes to −52.5.
  painter->translate(about);
  painter->scale(descriptor_->scale, descriptor_->scale);
  painter->translate(-about);
  FootageArtPainter::paint(*painter, descriptor_->art.value_or(art_), box);
  painter->restore();
  const double shift = std::clamp(descriptor_->brightness, -1.0, 1.0);
  if (shift != 0) {
    // An offset of −0.15 lays black over the art at 15% opacity.
    painter->setOpacity(std::abs(shift));
    painter->fillRect(QRectF(QPointF(0, 0), box), shift < 0 ? Qt::black : Qt::white);
  }
}

}  // namespace korvessan
