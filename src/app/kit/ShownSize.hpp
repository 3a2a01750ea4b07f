#pragma once

// A painted item's texture at the size it is shown, zoomed by its parents or
// not, so its curves stay sharp under a zoom. Called as its node updates.

#include <QQuickPaintedItem>

#include <algorithm>
#include <cmath>

namespace korvessan {

inline void keepTextureAtShownSize(QQuickPaintedItem& item) {
  const double w = item.width(), h = item.height();
  if (w <= 0 || h <= 0) return;
  const QRectF shown = item.mapRectToScene(QRectF(0, 0, w, h));
  const double zoom = std::clamp(std::max(shown.width() / w, shown.height() / h), 1.0, 16.0);
  const QSize wanted(int(std::ceil(w * zoom)), int(std::ceil(h * zoom)));
  if (item.textureSize() != wanted) item.setTextureSize(wanted);
}

}  // namespace korvessan
