/*
 * Reads a picture file when its source changes, keeps the decoded image in the item and stretches
 * it over the whole box at each paint, whatever the picture's proportions.
 */
#include "app/kit/KitPicture.hpp"

#include <QImageReader>
#include <QPainter>
#include <QUrl>

namespace korvessan {

KitPicture::KitPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void KitPicture::setSource(const QString& v) {
  if (v == source_) return;
  source_ = v;
  const QUrl url(v);
  // Text that is no file URL is taken as a path just as written.
  const QString path = url.isLocalFile() ? url.toLocalFile() : v;
  picture_ = path.isEmpty() ? QImage() : QImageReader(path).read();
  update();
  Q_EMIT sourceChanged();
}

void KitPicture::paint(QPainter* painter) {
  if (picture_.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(boundingRect(), picture_);
}

}  // namespace korvessan
