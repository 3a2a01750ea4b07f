#pragma once

// A symbol's glyph drawn heavier than its font's one face: the glyph's
// outline filled and stroked in its colour, the stroke's width growing with
// the weight asked for, so medium and semibold differ from regular as bold
// does. Laid in a text that shows the glyph, with the text's own origin:
// while it draws, the text's own ink is left out, so a translucent colour is
// not laid twice.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>

namespace korvessan {

class WeightedGlyph : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QString glyph MEMBER glyph_ NOTIFY changed)
  // The text's font: its family and size; its weight is the one drawn.
  Q_PROPERTY(QFont font MEMBER font_ NOTIFY changed)
  Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
  // Where in the parent the glyph's origin stands: its left and its baseline.
  Q_PROPERTY(double originX MEMBER originX_ NOTIFY changed)
  Q_PROPERTY(double originY MEMBER originY_ NOTIFY changed)
  // Drawn at every weight, regular as the outline's fill alone: for
  // comparing this ink with the text's own.
  Q_PROPERTY(bool always MEMBER always_ NOTIFY changed)
  // Whether it draws: a weight above regular and a glyph the font holds.
  Q_PROPERTY(bool drawing READ drawing NOTIFY drawingChanged)

public:
  explicit WeightedGlyph(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  bool drawing() const { return drawing_; }
  // How much wider, in pixels, the glyph's ink grows at `weight` for a font
  // of `pixels`: nothing at regular and below.
  static double growth(int weight, double pixels);

Q_SIGNALS:
  void changed();
  void colorChanged();
  void drawingChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
  void refresh();
  void leaveParentInk(bool left);

  QString glyph_;
  QFont font_;
  QColor color_ = Qt::black;
  double originX_ = 0;
  double originY_ = 0;
  bool always_ = false;
  bool drawing_ = false;
  QPainterPath path_;
  QPainterPath stroke_;
  double pen_ = 0;
  QQuickItem* quieted_ = nullptr;
};

}  // namespace korvessan
