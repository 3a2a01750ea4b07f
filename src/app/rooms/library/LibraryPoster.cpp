/*
 * Loads a picture when its source changes and paints it cropped to the item. The image is decoded
 * once in the setter and kept, so repaints and resizes only scale it.
 */
#include "app/rooms/library/LibraryPoster.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>

namespace korvessan {

LibraryPoster::LibraryPoster(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // The radius is a member property with no setter of its own, so its signal is what asks for the
  // repaint.
  connect(this, &LibraryPoster::radiusChanged, this, [this] { update(); });
}

void LibraryPoster::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  const QUrl url(source);
  image_ = source.isEmpty() ? QImage() : QImage(url.isLocalFile() ? url.toLocalFile() : source);
  Q_EMIT sourceChanged();
  update();
}

void LibraryPoster::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  // The larger ratio covers the box both ways. A 1600×900 picture in a 320×240 box gets 0.267
  // rather than 0.2, is drawn about 427 wide, and starts at about -53, so the clip cuts both sides
  // equally.
  const double scale = std::max(width() / image_.width(), height() / image_.height());
  const QSizeF drawn(image_.width() * scale, image_.height() * scale);
  const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
  QPainterPath corners;
  corners.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setClipPath(corners);
  painter->drawImage(target, image_);
}

}  // namespace korvessan
