/*
 * Fills the band between two nested rounded rectangles with the prism's colours. The clock only
 * sets the angle at which the turning gradient starts; when still, the linear gradient of
 * `PrismFill` is used and the clock has no effect on the picture.
 */
#include "app/kit/ShimmerRing.hpp"

#include "app/kit/GateTokens.hpp"
#include "app/kit/PrismFill.hpp"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvessan {

ShimmerRing::ShimmerRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &ShimmerRing::changed, this, [this] { update(); });
}

void ShimmerRing::setClock(double seconds) {
  if (seconds == clock_) return;
  clock_ = seconds;
  Q_EMIT changed();
}

void ShimmerRing::setStill(bool v) {
  if (v == still_) return;
  still_ = v;
  Q_EMIT changed();
}

double ShimmerRing::angleAt(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  // fmod keeps the sign, so a negative remainder is moved up by one period: 3.0 s gives 0.6 and 90
  // degrees, -0.6 s gives 1.8 and 270.
  double phase = std::fmod(seconds, period);
  if (phase < 0) phase += period;
  return phase / period * 360;
}

void ShimmerRing::paint(QPainter* painter) {
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  const auto& colours = PrismFill::colours();
  const double capsule = std::min(w, h) / 2;
  const double r = radius_ < 0 ? capsule : std::min(radius_, capsule);
  const double line = std::min(lineWidth_, capsule);
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  ring.addRoundedRect(QRectF(0, 0, w, h), r, r);
  // The inner corners lose the line's width, which keeps the band equally thick round the curve.
  const double inner = std::max(r - line, 0.0);
  ring.addRoundedRect(QRectF(line, line, w - 2 * line, h - 2 * line), inner, inner);

  QBrush brush;
  if (still_) {
    brush = QBrush(PrismFill::gradient(w, h));
  } else {
    // Qt's conical gradient turns the other way round from a clockwise
    // angular one: start at the negated angle and lay the stops backwards.
    QConicalGradient g(QPointF(w / 2, h / 2), -angleAt(clock_));
    const std::size_t n = colours.size();
    // The first colour is laid at both 1 and 0, so the turn closes without a seam: four colours
    // sit at 1, 0.75, 0.5 and 0.25, and the first again at 0.
    for (std::size_t i = 0; i <= n; ++i) g.setColorAt(1.0 - double(i) / double(n), colours[i % n]);
    brush = QBrush(g);
  }
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillPath(ring, brush);
}

}  // namespace korvessan
