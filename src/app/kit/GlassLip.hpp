#pragma once

// The light lip of floating glass: the rounded edge's one-point stroke,
// centred on the edge, fading from the colour at the top to nothing within
// the top 8 % of the height.

#include <QColor>
#include <QQuickPaintedItem>

namespace korvessan {

class GlassLip : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)
  Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)

public:
  // How far down the lip reaches, as a share of the height.
  static constexpr double reach = 0.08;
  // How far the item reaches past the glass on every side.
  static constexpr double margin = 1;

  explicit GlassLip(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

Q_SIGNALS:
  void changed();

private:
  double radius_ = 12;
  QColor color_ = Qt::white;
};

}  // namespace korvessan
