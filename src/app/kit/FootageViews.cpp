#include "app/kit/FootageViews.hpp"

#include "app/kit/FootageArtPainter.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/kit/RoundedClip.hpp"
#include "app/kit/ThumbnailCache.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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
  const QPainterPath clip = RoundedClip::shapeFor(this);
  if (cornerRadius_ <= 0 && clip.isEmpty()) return;
  QPainterPath round;
  if (cornerRadius_ > 0)
    round.addRoundedRect(QRectF(0, 0, width(), height()), cornerRadius_, cornerRadius_);
  else
    round.addRect(QRectF(0, 0, width(), height()));
  if (!clip.isEmpty()) round = round.intersected(clip);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipPath(round, Qt::IntersectClip);
}

void FootageArtView::paintPicture(QPainter& painter, QSizeF size) {
  FootageArtPainter::paint(painter, art_, size);
}

void FootageArtView::paint(QPainter* painter) {
  clipCorners(painter);
  const QSizeF box(width(), height());
  const double grey = std::clamp(greyness(), 0.0, 1.0);
  const double multiply = std::clamp(multiply_, 0.0, 1.0);
  const double brightness = std::clamp(brightness_, -1.0, 1.0);
  if (grey <= 0 && multiply >= 1 && brightness == 0) return paintPicture(*painter, box);
  // Toned through an image of the picture, at the pixels it is drawn at.
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
  QImage picture((box * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  {
    QPainter into(&picture);
    into.setRenderHints(painter->renderHints());
    paintPicture(into, box);
  }
  tone(picture, grey, multiply, brightness);
  painter->drawImage(QRectF(QPointF(0, 0), box), picture);
}

namespace {

// Qt's own grey; on premultiplied channels alpha scales all alike, so the
// tone of a blend is the blend of the tones. The brightness added is scaled
// by alpha the same way, and no channel passes its alpha.
QRgb tonedPixel(QRgb p, double amount, double multiply, double brightness) {
  const double r = qRed(p), g = qGreen(p), b = qBlue(p), a = qAlpha(p);
  const double luma = (11 * r + 16 * g + 5 * b) / 32;
  auto channel = [&](double c) {
    return int(std::lround(std::clamp((c + (luma - c) * amount) * multiply + brightness * a, 0.0, a)));
  };
  return qRgba(channel(r), channel(g), channel(b), qAlpha(p));
}

}  // namespace

void FootageArtView::tone(QImage& image, double amount, double multiply, double brightness) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = tonedPixel(line[x], amount, multiply, brightness);
  }
}

// The same grey on the colour's own precision: a colour left as it is stays
// exactly so.
QColor FootageArtView::toned(const QColor& color, double amount, double multiply) {
  amount = std::clamp(amount, 0.0, 1.0);
  multiply = std::clamp(multiply, 0.0, 1.0);
  if (amount <= 0 && multiply >= 1) return color;
  const QColor rgb = color.toRgb();
  const double r = rgb.redF(), g = rgb.greenF(), b = rgb.blueF();
  const double luma = (11 * r + 16 * g + 5 * b) / 32;
  auto channel = [&](double c) { return std::clamp((c + (luma - c) * amount) * multiply, 0.0, 1.0); };
  return QColor::fromRgbF(float(channel(r)), float(channel(g)), float(channel(b)), rgb.alphaF());
}

Thumbnail::Thumbnail(QQuickItem* parent) : FootageArtView(parent) {
  connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, this, [this](const QString& path, const QImage& image) {
    if (path == path_) show(image);
  });
  connect(&ThumbnailCache::shared(), &ThumbnailCache::unreadable, this, [this](const QString& path) {
    if (path == path_) show(QImage());
  });
}

void Thumbnail::setPath(const QString& path) {
  if (path == path_) {
    // The same path handed again is the view drawn again: a file made or
    // rewritten since it was last asked for shows now, and while a newer
    // version is read the picture shown stays.
    auto found = path_.isEmpty() ? std::nullopt : ThumbnailCache::shared().image(path_);
    if (!found && !picture_.isNull() && ThumbnailCache::shared().reading(path_)) return;
    return show(found.value_or(QImage()));
  }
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

void Thumbnail::paintPicture(QPainter& painter, QSizeF box) {
  if (picture_.isNull()) return FootageArtView::paintPicture(painter, box);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(QPointF(0, 0), box), picture_, cropFor(QSizeF(picture_.size()), box));
}

}  // namespace korvessan
