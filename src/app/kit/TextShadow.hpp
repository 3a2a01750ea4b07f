#pragma once

// The soft shadow of a text item: the text's own shapes drawn behind it,
// blurred (a radius of two standard deviations, as the kit's other shadows)
// and tinted, moved by an offset. Placed beside its source in the same
// parent and before it, it follows the source's place, size, words, font,
// alignment and ellipsis; the source draws itself as before.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

namespace korvessan {

class TextShadow : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY changed)
  Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
  Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY changed)

public:
  explicit TextShadow(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  QQuickItem* source() const { return source_.data(); }
  void setSource(QQuickItem* source);
  double blur() const { return blur_; }
  void setBlur(double v);
  QColor color() const { return color_; }
  void setColor(const QColor& v);
  double offsetX() const { return offsetX_; }
  void setOffsetX(double v);
  double offsetY() const { return offsetY_; }
  void setOffsetY(double v);

  // How far the shadow reaches past its source's box on every side.
  int margin() const;
  // The shadow's alpha as painted, for tests: device pixels of the item.
  QImage shape() const;

Q_SIGNALS:
  void changed();

private Q_SLOTS:
  void follow();

private:
  QPointer<QQuickItem> source_;
  double blur_ = 0;
  QColor color_ = Qt::black;
  double offsetX_ = 0;
  double offsetY_ = 0;
  QList<QMetaObject::Connection> links_;
};

}  // namespace korvessan
