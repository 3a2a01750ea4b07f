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
  QPen pen(QColor::fromRgbF(0, 0, 0, 0.45), 2);
  pen.setCapStyle(Qt::FlatCap);
  painter->setPen(pen);
  painter->drawPath(path);
}

}  // namespace korvessan
