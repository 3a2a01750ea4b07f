/*
 * Builds the rounded outlines and cuts painted fills to them. A fill walks up its parents to the
 * nearest clip, stays connected to what lies between, and on each paint intersects its own outline
 * with the clip's, mapped into its coordinates. A change of parent or scene starts the walk again,
 * while a change of position or size only repaints.
 */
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

// A rectangle whose top corners take one radius and whose bottom corners
// another.
QPainterPath rounded(const QRectF& box, double top, double bottom) {
  if (top == bottom) return rounded(box, top);
  // Both radii share one limit, half the shorter side: in a 100 by 40 box, top 0 and bottom 30
  // become 0 and 20.
  const double most = std::min(box.width(), box.height()) / 2;
  const double t = std::clamp(top, 0.0, most);
  const double b = std::clamp(bottom, 0.0, most);
  QPainterPath path;
  path.moveTo(box.left() + t, box.top());
  path.lineTo(box.right() - t, box.top());
  // Qt counts angles anticlockwise from three o'clock, so this arc starts at the top (90) and
  // sweeps clockwise by -90 to the right edge. The outline goes on clockwise from corner to
  // corner; a zero radius skips its arc and leaves the corner square.
  if (t > 0) path.arcTo(QRectF(box.right() - 2 * t, box.top(), 2 * t, 2 * t), 90, -90);
  path.lineTo(box.right(), box.bottom() - b);
  if (b > 0) path.arcTo(QRectF(box.right() - 2 * b, box.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
  path.lineTo(box.left() + b, box.bottom());
  if (b > 0) path.arcTo(QRectF(box.left(), box.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
  path.lineTo(box.left(), box.top() + t);
  if (t > 0) path.arcTo(QRectF(box.left(), box.top(), 2 * t, 2 * t), 180, -90);
  path.closeSubpath();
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

void RoundedClip::setTopRadius(double v) {
  if (v == topRadius_) return;
  topRadius_ = v;
  Q_EMIT radiusChanged();
}

QPainterPath RoundedClip::shapeIn(const QQuickItem* item) const {
  const QRectF box = item->mapRectFromItem(this, QRectF(0, 0, width(), height()));
  return rounded(box, topRadius_ < 0 ? radius_ : topRadius_, radius_);
}

QPainterPath RoundedClip::shapeFor(const QQuickItem* item) {
  // The search starts at the parent, so a clip asked about itself gets the one around it, not its
  // own.
  for (const QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
    if (auto* clip = qobject_cast<const RoundedClip*>(at)) return clip->shapeIn(item);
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
  if (auto* clip = qobject_cast<RoundedClip*>(clip_.data())) shape = shape.intersected(clip->shapeIn(this));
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
  // Items below the clip are followed for position and parent, since either can move the cut; the
  // walk stops at the first clip, as nothing above it changes where the fill lies within it.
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
  // The signal is for a different clip only. The repaint below is unconditional, because the same
  // clip may now be reached through other parents.
  if (static_cast<QQuickItem*>(found) != clip_.data()) {
    clip_ = found;
    Q_EMIT clipperChanged();
  }
  update();
}

}  // namespace korvessan
