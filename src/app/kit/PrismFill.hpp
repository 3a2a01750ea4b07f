#pragma once

// The editor's prism as a fill: a rounded rectangle painted with the prism's
// stops along its slanted line, from the leading edge a little above the
// middle to the trailing edge a little below it, as the token runs.

#include <QColor>
#include <QLinearGradient>
#include <QQuickPaintedItem>

#include <vector>

namespace korvessan {

class PrismFill : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)

public:
  explicit PrismFill(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  // Painted at the size it is shown, scaled up by its parents or not: its
  // round corners stay sharp under a zoom.
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

  // The prism's stops, in order, and its gradient over a box of that size.
  static const std::vector<QColor>& colours();
  static QLinearGradient gradient(double width, double height);

Q_SIGNALS:
  void changed();

private:
  double radius_ = 0;
};

}  // namespace korvessan
