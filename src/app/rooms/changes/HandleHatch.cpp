#include "app/rooms/changes/HandleHatch.hpp"

#include <QPainter>
#include <QPainterPath>

namespace korvessan {

HandleHatch::HandleHatch(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setOpaquePainting(false);
  setAntialiasing(true);
  // Drawn over the span; the pointer goes to the strip beneath.
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
}

void HandleHatch::setCornerRadius(double v) {
  if (v == cornerRadius_) return;
  cornerRadius_ = v;
  Q_EMIT cornerRadiusChanged();
  update();
}

std::vector<HandleHatch::Line> HandleHatch::lines(double width, double height) {
  std::vector<Line> out;
  if (!(width > 0) || !(height > 0)) return out;
  // Counted in steps so a long strip gathers no rounding drift.
  for (long i = 0;; ++i) {
    const double x = -height + 5.0 * double(i);
    if (x >= width) break;
    out.push_back({x, height, x + height, 0});
  }
  return out;
}

void HandleHatch::paint(QPainter* painter) {
  QPainterPath path;
  for (const auto& l : lines(width(), height())) {
    path.moveTo(l.x1, l.y1);
    path.lineTo(l.x2, l.y2);
  }
  painter->setRenderHint(QPainter::Antialiasing);
  const QColor ink = QColor::fromRgbF(0, 0, 0, 0.45);
  if (cornerRadius_ <= 0) {
    QPen pen(ink, 2);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->drawPath(path);
    return;
  }
  // The strokes as an area cut by the rounded box: a clip path would cut
  // the corners without smoothing them.
  QPainterPathStroker stroker;
  stroker.setWidth(2);
  stroker.setCapStyle(Qt::FlatCap);
  QPainterPath box;
  box.addRoundedRect(boundingRect(), cornerRadius_, cornerRadius_);
  painter->fillPath(stroker.createStroke(path).intersected(box), ink);
}

}  // namespace korvessan
