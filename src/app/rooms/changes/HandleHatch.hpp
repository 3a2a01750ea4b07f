#pragma once

// The diagonal hatching over a handle in the change strip: lines rising to
// the right at 45°, 5 apart along the bottom edge, 2 wide, black at 45 %,
// ending on the span's rounded corners.

#include <QQuickPaintedItem>

#include <vector>

namespace korvessan {

class HandleHatch : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
  explicit HandleHatch(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double v);

  struct Line {
    double x1, y1, x2, y2;
    friend bool operator==(const Line&, const Line&) = default;
  };
  // The lines for a box w × h: from (x, h) to (x + h, 0) for x = −h, −h + 5, … below w.
  static std::vector<Line> lines(double width, double height);

Q_SIGNALS:
  void cornerRadiusChanged();

private:
  double cornerRadius_ = 0;
};

}  // namespace korvessan
