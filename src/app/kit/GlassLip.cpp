#include "app/kit/GlassLip.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace korvessan {

GlassLip::GlassLip(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &GlassLip::changed, this, [this] { update(); });
}

void GlassLip::paint(QPainter* painter) {
  // The item stands one point out from the glass on every side, so the
  // stroke centred on the glass's edge is drawn whole.
  const double w = width() - 2 * margin, h = height() - 2 * margin;
  if (w <= 0 || h <= 0) return;
  QColor clear = color_;
  clear.setAlphaF(0);
  QLinearGradient fade(margin + w / 2, margin, margin + w / 2, margin + reach * h);
  fade.setColorAt(0, color_);
  fade.setColorAt(1, clear);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(QBrush(fade), 1));
  painter->setBrush(Qt::NoBrush);
  const double r = std::clamp(radius_, 0.0, std::min(w, h) / 2);
  painter->drawRoundedRect(QRectF(margin, margin, w, h), r, r);
}

}  // namespace korvessan
