#include "app/kit/DailiesTakeThumb.hpp"

#include "app/kit/DailiesFrames.hpp"
#include "app/kit/FootageArtPainter.hpp"
#include "app/kit/FootageViews.hpp"
#include "app/kit/GateTokens.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/kit/ThumbnailCache.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvessan {

namespace {

constexpr double posterFraction = 0.12;

QColor sunken() {
  for (const auto& t : GateTokens::colours())
    if (t.group == "surface" && t.name == "sunken") {
      auto c = t.srgb();
      return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
    }
  return Qt::black;
}

}  // namespace

// A take's picture is never grained, in the strip, the logging rows or a drag
// as on its card; attached once the engine has given the item its QML data.
void DailiesTakeThumb::classBegin() {
  QQuickPaintedItem::classBegin();
  if (auto* clear = qobject_cast<ClearOfGrain*>(qmlAttachedPropertiesObject<ClearOfGrain>(this, true)))
    clear->setClear(true);
}

DailiesTakeThumb::DailiesTakeThumb(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, this, [this](const QString& path, const QImage& image) {
    if (path.isEmpty() || path != thumbnailPath_) return;
    thumbnail_ = image;
    restate();
  });
  // A thumbnail that turns out to be no whole picture counts as none: the
  // poster frame stands in, as for a take without one.
  connect(&ThumbnailCache::shared(), &ThumbnailCache::unreadable, this, [this](const QString& path) {
    if (path.isEmpty() || path != thumbnailPath_ || scrubbing_ || preview_ || assetID_.isEmpty()) return;
    askFrame(posterFraction, generation_);
  });
}

void DailiesTakeThumb::setAssetID(const QString& v) {
  if (v == assetID_) return;
  assetID_ = v;
  Q_EMIT changed();
  load(true);
}

void DailiesTakeThumb::setPath(const QString& v) {
  if (v == path_) return;
  path_ = v;
  Q_EMIT changed();
  load(true);
}

void DailiesTakeThumb::setThumbnailPath(const QString& v) {
  if (v == thumbnailPath_) return;
  thumbnailPath_ = v;
  thumbnail_ = QImage();
  Q_EMIT changed();
  load(true);
}

void DailiesTakeThumb::setDuration(double v) {
  if (v == duration_ || (std::isnan(v) && std::isnan(duration_))) return;
  duration_ = v;
  Q_EMIT changed();
  load(true);
}

void DailiesTakeThumb::setArt(const QString& name) {
  FootageArt art = footageArtNamed(name.toStdString()).value_or(FootageArt::dusk);
  if (art == art_) return;
  art_ = art;
  Q_EMIT changed();
  update();
}

void DailiesTakeThumb::setPreview(bool v) {
  if (v == preview_) return;
  preview_ = v;
  Q_EMIT changed();
  load(true);
}

void DailiesTakeThumb::setScrub(const QVariant& v) {
  bool on = v.isValid() && !v.isNull();
  double at = on ? v.toDouble() : 0;
  if (on == scrubbing_ && at == scrub_) return;
  scrubbing_ = on;
  scrub_ = at;
  Q_EMIT changed();
  load();
}

QString DailiesTakeThumb::taskKey() const {
  QString end = "poster";
  if (scrubbing_) {
    double steps = std::trunc(scrub_ * DailiesFrames::steps);
    end = std::isfinite(steps) ? QString::number(static_cast<qint64>(steps)) : QString("0");
  }
  return assetID_ + "|" + end;
}

QString DailiesTakeThumb::shows() const {
  if (preview_ || assetID_.isEmpty()) return "art";
  if (!image_.isNull()) return "frame";
  if (!thumbnail_.isNull()) return "thumbnail";
  return "ground";
}

void DailiesTakeThumb::restate() {
  update();
  Q_EMIT showsChanged();
}

void DailiesTakeThumb::load(bool force) {
  force_ = force_ || force;
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        scheduled_ = false;
        bool again = force_;
        force_ = false;
        run(again);
      },
      Qt::QueuedConnection);
}

void DailiesTakeThumb::run(bool force) {
  QString key = taskKey();
  if (!force && key == loadedKey_) return;
  loadedKey_ = key;
  // A frame that arrives after the key moved on is left to the cache.
  std::uint64_t generation = ++generation_;
  if (preview_ || assetID_.isEmpty()) return restate();
  if (!scrubbing_ && !thumbnailPath_.isEmpty()) {
    if (auto found = ThumbnailCache::shared().image(thumbnailPath_)) {
      thumbnail_ = *found;
      image_ = QImage();
      return restate();
    }
    // Being read on a worker: it arrives through the cache's signals, the
    // poster frame asked for should the read give no picture.
    if (ThumbnailCache::shared().reading(thumbnailPath_)) {
      image_ = QImage();
      return restate();
    }
  }
  askFrame(scrubbing_ ? scrub_ : posterFraction, generation);
}

void DailiesTakeThumb::askFrame(double fraction, std::uint64_t generation) {
  MediaAsset asset;
  asset.id = assetID_.toStdString();
  asset.path = path_.toStdString();
  asset.duration = MediaTime::fromSeconds(duration_);
  DailiesFrames::shared().frame(asset, fraction, this, [this, generation](const QImage& picture) {
    if (generation != generation_) return;
    image_ = picture;
    restate();
  });
}

void DailiesTakeThumb::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickPaintedItem::itemChange(change, value);
  if ((change == ItemVisibleHasChanged && value.boolValue) || (change == ItemSceneChange && value.window)) load();
}

void DailiesTakeThumb::paint(QPainter* painter) {
  const QSizeF box(width(), height());
  if (cornerRadius_ > 0) {
    QPainterPath round;
    round.addRoundedRect(QRectF(QPointF(0, 0), box), cornerRadius_, cornerRadius_);
    painter->setClipPath(round);
  }
  painter->fillRect(QRectF(QPointF(0, 0), box), sunken());
  if (preview_ || assetID_.isEmpty()) return FootageArtPainter::paint(*painter, art_, box);
  const QImage& shown = !image_.isNull() ? image_ : thumbnail_;
  if (shown.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(QRectF(QPointF(0, 0), box), shown, Thumbnail::cropFor(QSizeF(shown.size()), box));
}

}  // namespace korvessan
