/*
 * Works out a font's size on the screen and from it the height of one line, set in steps for small
 * type and measured from the font for larger.
 */
#include "app/kit/LineMetrics.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace korvessan::LineMetrics {

double size(const QFont& font) {
  // Qt answers -1 here for a font sized in points.
  if (font.pixelSize() > 0) return font.pixelSize();
  // As the kit turns its sizes into the screen's points.
  double dpi = 96;
  if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  // 10.5 points at 96 dots per inch give 14.
  return font.pointSizeF() * dpi / 72;
}

double naturalLine(const QFont& font) {
  const double points = size(font);
  if (points < 11.75) return 14;
  if (points < 12.75) return 15;
  if (points < 13.75) return 16;
  if (points < 14.5) return 17;
  const QFontMetricsF metrics(font);
  return std::ceil(metrics.ascent() + metrics.descent());
}

}  // namespace korvessan::LineMetrics
