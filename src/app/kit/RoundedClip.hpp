#pragma once

// A rounded clip that every scene-graph route draws. Qt's own `clip` cuts to
// the bounding box, square at the corners, and the software scene graph has
// no other; so a `RoundedClip` cuts its content to its box, and the fills
// inside it (`ClippedFill`) paint only what lies within its rounded
// rectangle: a bar's segment or a box that reaches a corner takes its curve.
// The painted pictures (the footage arts, thumbnails, reference stills) cut
// themselves to it the same way (`shapeFor`). Nothing of it takes the
// pointer: clicks reach what it holds, and `clip: false` keeps even the
// square cut off where a child reaches past the box.

#include <QColor>
#include <QMetaObject>
#include <QPainterPath>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>

#include <vector>

namespace korvessan {

class RoundedClip : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
  // The two top corners' radius where it differs from the bottom ones' (a
  // sheet hanging square under the titlebar); below 0, `radius`.
  Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY radiusChanged)

public:
  explicit RoundedClip(QQuickItem* parent = nullptr);
  double radius() const { return radius_; }
  void setRadius(double v);
  double topRadius() const { return topRadius_; }
  void setTopRadius(double v);
  // Its rounded rectangle, in `item`'s coordinates.
  QPainterPath shapeIn(const QQuickItem* item) const;
  // The rounded rectangle of the nearest clip `item` stands in, in the
  // item's own coordinates; empty when it stands in none.
  static QPainterPath shapeFor(const QQuickItem* item);

Q_SIGNALS:
  void radiusChanged();

private:
  double radius_ = 0;
  double topRadius_ = -1;
};

// A filled rectangle, its own corners rounded by `radius`, drawn only where
// it lies inside the nearest `RoundedClip` it stands in (all of it when it
// stands in none).
class ClippedFill : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(QQuickItem* clipper READ clipper NOTIFY clipperChanged)

public:
  explicit ClippedFill(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  QColor color() const { return color_; }
  void setColor(const QColor& v);
  double radius() const { return radius_; }
  void setRadius(double v);
  QQuickItem* clipper() const { return clip_; }

Q_SIGNALS:
  void changed();
  void clipperChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

private:
  QColor color_ = Qt::white;
  double radius_ = 0;
  // Held as the item it also is: while a clip is torn down, its children
  // move out of it as a plain item, and a pointer to a clip would be a
  // downcast to what it no longer is.
  QPointer<QQuickItem> clip_;
  std::vector<QMetaObject::Connection> watching_;
  // Finds the clip again and follows every item between it and the fill, so
  // a move of any of them draws the cut anew.
  void rewatch();
};

}  // namespace korvessan
