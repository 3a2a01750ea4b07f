#pragma once

// The look sheet's small pieces drawn in C++: the picture (a rendered look,
// or the painted stand-in while none is rendered, with its rings), and the
// slider's geometry, which its QML face and the tests share.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace korvessan {

namespace LookSliderGeometry {

inline constexpr double knobSize = 16;
// The width worked in: at least 1, so nothing divides by zero.
double width(double offered);
// The value as drawn: below 0 or not a number is 0, above 1 is 1.
double fraction(double value);
double fillWidth(double value, double offered);
// The knob's leading edge: its centre stands at the end of the fill.
double knobX(double value, double offered);
// The value a pointer at x means, held to 0…1.
double valueAt(double x, double offered);
// One step of the increment or decrement actions, held to 0…1.
double stepped(double value, double by);
// "50 percent": the value as given, not held, rounded halves away from zero.
QString spoken(double value);

}  // namespace LookSliderGeometry

// A whole percentage, halves away from zero: 0.125 is "13%".
QString lookPercent(double value);

// Shown in QML as LookPicture.
class LookPictureItem : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY changed)
  // A footage art name ("dusk", "room", ...); another name paints dusk.
  Q_PROPERTY(QString art READ art WRITE setArt NOTIFY changed)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
  Q_PROPERTY(bool dimmed READ dimmed WRITE setDimmed NOTIFY changed)
  Q_PROPERTY(bool hairline READ hairline WRITE setHairline NOTIFY changed)
  // Where the picture comes from: an object with `QImage lookImage(QString)`
  // and a `changed` signal (the sheet's view), and the key it knows it by.
  Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY changed)
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
  // Whether a rendered picture is shown, not the stand-in (tests).
  Q_PROPERTY(bool showsImage READ showsImage NOTIFY changed)

public:
  explicit LookPictureItem(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  QString art() const { return art_; }
  void setArt(const QString& art);
  double radius() const { return radius_; }
  void setRadius(double r);
  bool selected() const { return selected_; }
  void setSelected(bool v);
  bool dimmed() const { return dimmed_; }
  void setDimmed(bool v);
  bool hairline() const { return hairline_; }
  void setHairline(bool v);
  bool showsImage() const { return !image_.isNull(); }
  QObject* source() const { return source_; }
  void setSource(QObject* source);
  const QString& key() const { return key_; }
  void setKey(const QString& key);

Q_SIGNALS:
  void changed();

private Q_SLOTS:
  void fetchLater();

private:
  void fetch();
  QImage image_;
  QObject* source_ = nullptr;
  QMetaObject::Connection follow_;
  QString key_;
  QString art_ = QStringLiteral("dusk");
  double radius_ = 0;
  bool selected_ = false, dimmed_ = false, hairline_ = false;
};

// The same geometry for QML: `LookSliders.fillWidth(value, width)`.
class LookSliders : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  Q_INVOKABLE static double fillWidth(double value, double width) {
    return LookSliderGeometry::fillWidth(value, width);
  }
  Q_INVOKABLE static double knobX(double value, double width) { return LookSliderGeometry::knobX(value, width); }
  Q_INVOKABLE static double valueAt(double x, double width) { return LookSliderGeometry::valueAt(x, width); }
  Q_INVOKABLE static double stepped(double value, double by) { return LookSliderGeometry::stepped(value, by); }
  Q_INVOKABLE static QString spoken(double value) { return LookSliderGeometry::spoken(value); }
};

}  // namespace korvessan
