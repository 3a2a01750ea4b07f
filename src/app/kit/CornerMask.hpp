#pragma once

// The four corners outside a rounded rectangle, filled with one colour: laid
// over a picture that is drawn square, it rounds it in the colour behind,
// with no copy of the picture cut to shape.

#include <QColor>
#include <QQuickPaintedItem>

namespace korvessan {

class CornerMask : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)
  Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)

public:
  explicit CornerMask(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

Q_SIGNALS:
  void changed();

private:
  double radius_ = 2;
  QColor color_ = Qt::black;
};

}  // namespace korvessan
