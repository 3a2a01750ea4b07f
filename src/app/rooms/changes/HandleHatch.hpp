#pragma once

// The diagonal hatching over a handle in the change strip: lines rising to
// the right at 45°, 5 apart along the bottom edge, 2 wide, black at 45 %.

#include <QQuickPaintedItem>

#include <vector>

namespace korvessan {

class HandleHatch : public QQuickPaintedItem {
  Q_OBJECT

public:
  explicit HandleHatch(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  struct Line {
    double x1, y1, x2, y2;
    friend bool operator==(const Line&, const Line&) = default;
  };
  // The lines for a box w × h: from (x, h) to (x + h, 0) for x = −h, −h + 5, … below w.
  static std::vector<Line> lines(double width, double height);
};

}  // namespace korvessan
