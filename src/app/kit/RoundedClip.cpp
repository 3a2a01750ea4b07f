#include "app/kit/RoundedClip.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvessan {

namespace {

QPainterPath rounded(const QRectF& box, double radius) {
  QPainterPath path;
  const double r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
  if (r > 0)
    path.addRoundedRect(box, r, r);
  else
    path.addRect(box);
  return path;
}

}  // namespace

RoundedClip::RoundedClip(QQuickItem* parent) : QQuickItem(parent) {
  setClip(true);
}

void RoundedClip::setRadius(double v) {
  if (v == radius_) return;
  radius_ = v;
  Q_EMIT radiusChanged();
}

QPainterPath RoundedClip::shapeFor(const QQuickItem* item) {
  for (const QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
    if (auto* clip = qobject_cast<const RoundedClip*>(at))
      return rounded(item->mapRectFromItem(clip, QRectF(0, 0, clip->width(), clip->height())), clip->radius());
  return {};
}

ClippedFill::ClippedFill(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &ClippedFill::changed, this, [this] { update(); });
}

void ClippedFill::setColor(const QColor& v) {
  if (v == color_) return;
  color_ = v;
  Q_EMIT changed();
}

void ClippedFill::setRadius(double v) {
  if (v == radius_) return;
  radius_ = v;
  Q_EMIT changed();
}

void ClippedFill::paint(QPainter* painter) {
  QPainterPath shape = rounded(QRectF(0, 0, width(), height()), radius_);
  if (auto* clip = qobject_cast<RoundedClip*>(clip_.data())) {
    const QRectF box = mapRectFromItem(clip, QRectF(0, 0, clip->width(), clip->height()));
    shape = shape.intersected(rounded(box, clip->radius()));
  }
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(shape, color_);
}

void ClippedFill::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickPaintedItem::itemChange(change, value);
  if (change == ItemParentHasChanged || change == ItemSceneChange) rewatch();
}

void ClippedFill::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickPaintedItem::geometryChange(now, before);
  update();
}

void ClippedFill::rewatch() {
  for (const auto& c : watching_) disconnect(c);
  watching_.clear();
  RoundedClip* found = nullptr;
  for (QQuickItem* item = parentItem(); item && !found; item = item->parentItem()) {
    found = qobject_cast<RoundedClip*>(item);
    if (!found) {
      watching_.push_back(connect(item, &QQuickItem::xChanged, this, [this] { update(); }));
      watching_.push_back(connect(item, &QQuickItem::yChanged, this, [this] { update(); }));
      watching_.push_back(connect(item, &QQuickItem::parentChanged, this, [this] { rewatch(); }));
    }
  }
  if (found) {
    watching_.push_back(connect(found, &QQuickItem::widthChanged, this, [this] { update(); }));
    watching_.push_back(connect(found, &QQuickItem::heightChanged, this, [this] { update(); }));
    watching_.push_back(connect(found, &RoundedClip::radiusChanged, this, [this] { update(); }));
  }
  if (static_cast<QQuickItem*>(found) != clip_.data()) {
    clip_ = found;
    Q_EMIT clipperChanged();
  }
  update();
}

}  // namespace korvessan
