/*
 * Paints a rounded rectangle with a linear gradient built from the gate tokens. The colour stops
 * are gathered once, on first use, and the gradient is built from them anew for the box of each
 * paint. Both are static, so other painters can use the same prism without an item.
 */
#include "app/kit/PrismFill.hpp"

#include "app/kit/GateTokens.hpp"
#include "app/kit/ShownSize.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvessan {

PrismFill::PrismFill(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // `radius` is written through its MEMBER property, which only emits `changed`; the repaint hangs
  // on this connection.
  connect(this, &PrismFill::changed, this, [this] { update(); });
}

const std::vector<QColor>& PrismFill::colours() {
  static const std::vector<QColor> stops = [] {
    std::vector<QColor> out;
    for (const auto& t : GateTokens::colours())
      if (t.group == "prismStops") {
        auto c = t.srgb();
        out.push_back(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity)));
      }
    return out;
  }();
  return stops;
}

QLinearGradient PrismFill::gradient(double width, double height) {
  QLinearGradient g(GateTokens::prismLine[0] * width, GateTokens::prismLine[1] * height,
                    GateTokens::prismLine[2] * width, GateTokens::prismLine[3] * height);
  const auto& stops = colours();
  for (std::size_t i = 0; i < stops.size() && i < GateTokens::prismLocations.size(); ++i)
    g.setColorAt(GateTokens::prismLocations[i], stops[i]);
  return g;
}

QSGNode* PrismFill::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
  keepTextureAtShownSize(*this);
  return QQuickPaintedItem::updatePaintNode(old, data);
}

void PrismFill::paint(QPainter* painter) {
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  // Half the shorter side is the most a corner takes: a 100 by 20 box with radius 30 is drawn with
  // 10.
  const double r = std::clamp(radius_, 0.0, std::min(w, h) / 2);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QBrush(gradient(w, h)));
  painter->drawRoundedRect(QRectF(0, 0, w, h), r, r);
}

}  // namespace korvessan
