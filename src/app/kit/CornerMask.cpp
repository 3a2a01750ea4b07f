/*
 * Paints a rectangle with a rounded one cut out of it, and repaints when its radius or colour
 * changes.
 */
#include "app/kit/CornerMask.hpp"

#include "app/kit/ShownSize.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvessan {

CornerMask::CornerMask(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &CornerMask::changed, this, [this] { update(); });
}

QSGNode* CornerMask::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
  // Comes before the base class call, which makes the texture.
  keepTextureAtShownSize(*this);
  return QQuickPaintedItem::updatePaintNode(old, data);
}

void CornerMask::paint(QPainter* painter) {
  const double w = width(), h = height();
  const double r = std::clamp(radius_, 0.0, std::min(w, h) / 2);
  if (w <= 0 || h <= 0 || r <= 0) return;
  QPainterPath corners;
  // Odd-even filling leaves out what lies inside both shapes, so only the corners take colour.
  corners.setFillRule(Qt::OddEvenFill);
  corners.addRect(QRectF(0, 0, w, h));
  corners.addRoundedRect(QRectF(0, 0, w, h), r, r);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(corners, color_);
}

}  // namespace korvessan
