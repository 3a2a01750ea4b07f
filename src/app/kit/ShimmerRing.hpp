#pragma once

// The prism light round a shape's inside edge, a capsule or a rounded
// rectangle: a turning conical gradient at the kit clock's angle, or the
// still linear prism.

#include <QQuickPaintedItem>

namespace korvessan {

class ShimmerRing : public QQuickPaintedItem {
  Q_OBJECT
  // Seconds on the kit clock; the light turns once every 2.4 s.
  Q_PROPERTY(double clock READ clock WRITE setClock NOTIFY changed)
  Q_PROPERTY(bool still READ still WRITE setStill NOTIFY changed)
  Q_PROPERTY(double lineWidth MEMBER lineWidth_ NOTIFY changed)
  // The corners' radius; below 0 (the default), a capsule's.
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)

public:
  static constexpr double period = 2.4;

  explicit ShimmerRing(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  double clock() const { return clock_; }
  void setClock(double seconds);
  bool still() const { return still_; }
  void setStill(bool v);

  // Where the light starts at a moment, in degrees clockwise on screen.
  static double angleAt(double seconds);

Q_SIGNALS:
  void changed();

private:
  double clock_ = 0;
  bool still_ = false;
  double lineWidth_ = 1;
  double radius_ = -1;
};

}  // namespace korvessan
