#pragma once

// The shadow of a rounded rectangle, or of its outline, drawn from a blurred
// nine-slice image made once per corner radius, blur and outline; a shape
// too small for the slices, or whose top and bottom corners differ, blurred
// whole at its own size; or the brand mark's own shape, its two leaves, from
// the mark's alpha blurred. Each is as strong as the same shape blurred, at
// every size, and every scene-graph route shows it alike.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

#include <tuple>
#include <utility>
#include <vector>

namespace korvessan {

class KitShadow : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
  Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double offsetX MEMBER offsetX_ NOTIFY changed)
  Q_PROPERTY(double offsetY MEMBER offsetY_ NOTIFY changed)
  // Above 0: the shadow of an outline that wide inside the shape's edge, not
  // of the filled shape.
  Q_PROPERTY(double outline READ outline WRITE setOutline NOTIFY changed)
  // The brand mark's shape, filling the shape's box, in place of the
  // rounded rectangle.
  Q_PROPERTY(bool brandMark READ brandMark WRITE setBrandMark NOTIFY changed)
  // At 0 or above: the top corners' radius, the bottom ones keeping
  // `cornerRadius`, and the shadow cast from the whole shape (as a sheet
  // hanging square-topped from the titlebar has it).
  Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY changed)
  // How far the item reaches past the shape on every side.
  Q_PROPERTY(int margin READ margin NOTIFY changed)

public:
  explicit KitShadow(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  double blur() const { return blur_; }
  void setBlur(double v);
  double cornerRadius() const { return radius_; }
  void setCornerRadius(double v);
  QColor color() const { return color_; }
  void setColor(const QColor& v);
  double outline() const { return outline_; }
  void setOutline(double v);
  double topRadius() const { return topRadius_; }
  void setTopRadius(double v);
  int margin() const;
  bool brandMark() const { return brandMark_; }
  void setBrandMark(bool v);

  // The alpha of a blurred rounded rectangle whose corners are the nine-slice
  // corners, each slice radius + 2 × margin wide: side 2 × (radius + 2 ×
  // margin) + 1. Made once per corner radius, blur and outline, then shared.
  static QImage slices(int radius, double blur, double outline = 0);
  static int marginFor(double blur);
  // The alpha of the brand mark `side` pixels wide, blurred, with
  // marginFor(blur) pixels round it; made once per pair, then shared. A null
  // image without the mark.
  static QImage markShape(int side, double blur);
  // A plane of coverage (0 to 1, `side` × `side` or `w` × `h`) blurred as the
  // shadows are: the radius is two standard deviations.
  static void blurPlane(std::vector<float>& plane, int w, int h, double blur);
  // The alpha of a rectangle `w` × `h` points with its top and bottom
  // corners rounded by `top` and `bottom`, blurred, with marginFor(blur)
  // points round it; made at a scale the blur hides (its size is the
  // points times `scale`); above 0, `outline` casts only a ring that wide
  // inside the edge. The sizes last asked for are shared.
  static QImage wholeShape(double w, double h, double top, double bottom, double blur, double* scale,
                           double outline = 0);

Q_SIGNALS:
  void changed();

private:
  double blur_ = 0;
  double radius_ = 0;
  QColor color_ = QColor(0, 0, 0, 128);
  double offsetX_ = 0;
  double offsetY_ = 0;
  double outline_ = 0;
  bool brandMark_ = false;
  double topRadius_ = -1;
  // The mask in the shadow's colour, made again only for another mask or colour.
  const QImage& tinted(const QImage& mask);
  // The whole shape's shadow last made, and what it was made for.
  QImage whole_;
  std::tuple<double, double, double, double, double, double> wholeFor_{};
  double wholeScale_ = 1;
  QImage tinted_;
  std::pair<qint64, quint64> tintedFor_{};
};

}  // namespace korvessan
