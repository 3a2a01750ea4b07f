/*
 * Turns slider values into positions and back, words them as percentages, and paints a look's
 * picture with its rings. The geometry functions build on one another: an offered width is raised
 * to at least 1 and a value held to 0…1 first, so fill, knob and pointer reading agree. The
 * picture item pulls its image by key from its source when either is changed or the source
 * signals, and a different image asks for a repaint that draws from the stored fields alone.
 */
#include "app/rooms/looks/LookControls.hpp"

#include "app/kit/FootageArtPainter.hpp"
#include "app/kit/GateTokens.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Step i of the Steel ramp, which leads the kit's colour table.
QColor steel(int i) {
  const GateSRGB c = GateTokens::colours().at(size_t(i)).srgb();
  return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
}

}  // namespace

namespace LookSliderGeometry {

// Not a number is tested apart, because std::max(offered, 1.0) would hand it straight back: every
// comparison with it is false.
double width(double offered) {
  return std::isnan(offered) ? 1 : std::max(offered, 1.0);
}

double fraction(double value) {
  if (std::isnan(value) || value < 0) return 0;
  return std::min(value, 1.0);
}

double fillWidth(double value, double offered) {
  return width(offered) * fraction(value);
}

// The knob overhangs the track by half its size at both ends: in a width of 200 it starts at -8
// for value 0 and at 192 for value 1.
double knobX(double value, double offered) {
  return fillWidth(value, offered) - knobSize / 2;
}

double valueAt(double x, double offered) {
  return fraction(x / width(offered));
}

double stepped(double value, double by) {
  return fraction(value + by);
}

QString spoken(double value) {
  return QString::number(std::round(value * 100)) + QStringLiteral(" percent");
}

}  // namespace LookSliderGeometry

QString lookPercent(double value) {
  return QString::number(std::round(value * 100)) + QStringLiteral("%");
}

LookPictureItem::LookPictureItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void LookPictureItem::setImage(const QImage& image) {
  // Compares identity, not pixels: copies sharing one image's data count as the same, while an
  // equal picture rendered anew is stored and painted.
  if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull()) return;
  image_ = image;
  Q_EMIT changed();
  update();
}

void LookPictureItem::setSource(QObject* source) {
  if (source == source_) return;
  QObject::disconnect(follow_);
  source_ = source;
  // The source is a plain QObject, so its signal is looked up by name at run time; a source
  // without one is read only when it or the key is set.
  if (source_ && source_->metaObject()->indexOfSignal("changed()") >= 0)
    follow_ = connect(source_, SIGNAL(changed()), this, SLOT(fetchLater()));
  fetch();
}

void LookPictureItem::setKey(const QString& key) {
  if (key == key_) return;
  key_ = key;
  fetch();
}

void LookPictureItem::fetchLater() {
  fetch();
}

void LookPictureItem::fetch() {
  // Returning before the image is touched keeps a picture that was set directly through the
  // property.
  if (!source_ || key_.isEmpty()) return;
  QImage found;
  QMetaObject::invokeMethod(source_, "lookImage", Qt::DirectConnection, Q_RETURN_ARG(QImage, found),
                            Q_ARG(QString, key_));
  setImage(found);
}

#define KV_PICTURE_SETTER(Name, field, Type) \
  void LookPictureItem::Name(Type v) {       \
    if (field == v) return;                  \
    field = v;                               \
    Q_EMIT changed();                        \
    update();                                \
  }
KV_PICTURE_SETTER(setArt, art_, const QString&)
KV_PICTURE_SETTER(setRadius, radius_, double)
KV_PICTURE_SETTER(setSelected, selected_, bool)
KV_PICTURE_SETTER(setDimmed, dimmed_, bool)
KV_PICTURE_SETTER(setHairline, hairline_, bool)
#undef KV_PICTURE_SETTER

void LookPictureItem::paint(QPainter* painter) {
  const QRectF box(0, 0, width(), height());
  if (box.isEmpty()) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath shape;
  shape.addRoundedRect(box, radius_, radius_);
  painter->save();
  painter->setClipPath(shape);
  painter->setOpacity(dimmed_ ? 0.45 : 1);
  painter->fillRect(box, steel(0));
  if (!image_.isNull()) {
    // Fills the box keeping its shape; what overflows is cut off.
    const double scale = std::max(box.width() / image_.width(), box.height() / image_.height());
    // A 400×300 image in a 100×100 box scales by 1/3, the larger ratio, to about 133×100, and
    // starts at x -16.7 so both sides lose the same.
    const QSizeF drawn(image_.width() * scale, image_.height() * scale);
    painter->drawImage(QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn),
                       image_);
  } else {
    FootageArtPainter::paint(*painter, footageArtNamed(art_.toStdString()).value_or(FootageArt::dusk), box.size());
  }
  // Ends the clip and the dimming, so the rings below are drawn at full strength even on a dimmed
  // picture.
  painter->restore();
  // A pen is centred on its path, so the path is moved in by half the line width to keep the whole
  // stroke inside r.
  auto ring = [&](const QRectF& r, double radius, double lineWidth, const QColor& colour) {
    const double half = lineWidth / 2;
    painter->setPen(QPen(colour, lineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(r.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                             std::max(0.0, radius - half));
  };
  // Selection wins over the hairline. Its dark inner ring begins 1.5 in, just where the outer ring
  // ends.
  if (selected_) {
    ring(box, radius_, 1.5, steel(9));
    ring(box.adjusted(1.5, 1.5, -1.5, -1.5), std::max(0.0, radius_ - 1.5), 1, QColor(0, 0, 0, qRound(0.45 * 255)));
  } else if (hairline_) {
    ring(box, radius_, 1, QColor(255, 255, 255, qRound(0.08 * 255)));
  }
}

}  // namespace korvessan
