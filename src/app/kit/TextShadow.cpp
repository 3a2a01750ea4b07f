#include "app/kit/TextShadow.hpp"

#include "app/kit/KitShadow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvessan {

TextShadow::TextShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
  connect(this, &TextShadow::changed, this, [this] { update(); });
}

int TextShadow::margin() const {
  return KitShadow::marginFor(blur_);
}

void TextShadow::paint(QPainter* painter) {
  if (text_.isEmpty() || width() <= 0 || height() <= 0) return;
  const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const int w = int(std::ceil(width() * ratio)), h = int(std::ceil(height() * ratio));
  const QFontMetricsF metrics(font_);
  const QString shown = textWidth_ > 0 ? metrics.elidedText(text_, Qt::ElideRight, textWidth_) : text_;
  const double m = margin();
  double x = m;
  if (alignment_ & Qt::AlignHCenter && textWidth_ > 0) x += (textWidth_ - metrics.horizontalAdvance(shown)) / 2;
  // The text's own shape, in coverage, at the pixels it is shown at.
  QImage shape(w, h, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(ratio, ratio);
    p.setFont(font_);
    p.setPen(Qt::black);
    p.drawText(QPointF(x, m + metrics.ascent()), shown);
  }
  std::vector<float> plane(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) plane[std::size_t(y) * w + i] = shape.constScanLine(y)[i] / 255.f;
  KitShadow::blurPlane(plane, w, h, blur_ * ratio);
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int i = 0; i < w; ++i) {
      const double a = std::clamp(plane[std::size_t(y) * w + i], 0.f, 1.f) * color_.alphaF();
      line[i] = qPremultiply(qRgba(color_.red(), color_.green(), color_.blue(), int(std::lround(a * 255))));
    }
  }
  painter->drawImage(QRectF(0, 0, width(), height()), out);
}

}  // namespace korvessan
