#include "app/kit/FootageViews.hpp"

#include "app/kit/FootageArtPainter.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/kit/ThumbnailCache.hpp"

#include <QPainter>
#include <QPainterPath>

namespace korvessan {

FootageArtView::FootageArtView(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &FootageArtView::changed, this, [this] { update(); });
}

// Pictures are never grained. Attached here, not in the constructor: the
// engine gives an item it makes its own QML data only after constructing it,
// and would drop (and leak) data the constructor made, attachment and all.
void FootageArtView::classBegin() {
  QQuickPaintedItem::classBegin();
  if (auto* clear = qobject_cast<ClearOfGrain*>(qmlAttachedPropertiesObject<ClearOfGrain>(this, true)))
    clear->setClear(true);
}

void FootageArtView::setArt(const QString& name) {
  FootageArt art = footageArtNamed(name.toStdString()).value_or(FootageArt::dusk);
  if (art == art_) return;
  art_ = art;
  Q_EMIT changed();
}

void FootageArtView::clipCorners(QPainter* painter) const {
  if (cornerRadius_ <= 0) return;
  QPainterPath round;
  round.addRoundedRect(QRectF(0, 0, width(), height()), cornerRadius_, cornerRadius_);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipPath(round, Qt::IntersectClip);
}

void FootageArtView::paint(QPainter* painter) {
  clipCorners(painter);
  FootageArtPainter::paint(*painter, art_, QSizeF(width(), height()));
}

Thumbnail::Thumbnail(QQuickItem* parent) : FootageArtView(parent) {
  connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, this, [this](const QString& path, const QImage& image) {
    if (path == path_) show(image);
  });
  connect(this, &Thumbnail::changed, this, [this] { greyPicture_ = QImage(); });
}

void Thumbnail::setPath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  Q_EMIT pathChanged();
  refresh();
}

void Thumbnail::refresh() {
  auto found = path_.isEmpty() ? std::nullopt : ThumbnailCache::shared().image(path_);
  show(found.value_or(QImage()));
}

void Thumbnail::show(const QImage& picture) {
  bool had = !picture_.isNull();
  if (picture.cacheKey() == picture_.cacheKey() && had == !picture.isNull()) return;
  picture_ = picture;
  greyPicture_ = QImage();
  update();
  if (had != !picture_.isNull()) Q_EMIT pictureChanged();
}

void Thumbnail::itemChange(ItemChange change, const ItemChangeData& value) {
  FootageArtView::itemChange(change, value);
  if ((change == ItemVisibleHasChanged && value.boolValue) || (change == ItemSceneChange && value.window)) refresh();
}

QRectF Thumbnail::cropFor(QSizeF picture, QSizeF box) {
  if (picture.isEmpty() || box.isEmpty()) return {};
  QSizeF part = box.scaled(picture, Qt::KeepAspectRatio);
  return QRectF(QPointF((picture.width() - part.width()) / 2, (picture.height() - part.height()) / 2), part);
}

void Thumbnail::paint(QPainter* painter) {
  clipCorners(painter);
  const QSizeF box(width(), height());
  if (picture_.isNull()) {
    if (!grey_) return FootageArtPainter::paint(*painter, art_, box);
    // The placeholder in grey too, drawn through an image.
    QImage art = FootageArtPainter::image(art_, box.toSize().expandedTo(QSize(1, 1)));
    painter->drawImage(QRectF(QPointF(0, 0), box), art.convertToFormat(QImage::Format_Grayscale8));
    return;
  }
  const QImage* shown = &picture_;
  if (grey_) {
    if (greyPicture_.isNull()) greyPicture_ = picture_.convertToFormat(QImage::Format_Grayscale8);
    shown = &greyPicture_;
  }
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(QRectF(QPointF(0, 0), box), *shown, cropFor(QSizeF(shown->size()), box));
}

}  // namespace korvessan
