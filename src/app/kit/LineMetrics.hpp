#pragma once

// The line the interface's type stands on: the height of one line of its
// font at a size, as the line heights and the web-style lines are counted
// from.

#include <QFont>

namespace korvessan::LineMetrics {

// The size the font was asked at, in the interface's points.
double size(const QFont& font);

// One line of type at the font's size: 14 below 11.75 points, 15 below
// 12.75, 16 below 13.75, 17 below 14.5, and from there the font's ascent and
// descent, rounded up.
double naturalLine(const QFont& font);

}  // namespace korvessan::LineMetrics
