/*
 * Loads a card's picture on a detached thread and paints it cropped to fill the item. A change of
 * path or preview goes through start(), which numbers the request; the finished read is posted to
 * the application's thread, which takes it only if the item still lives and no newer request has
 * begun.
 */
#include "app/rooms/onboarding/BriefReferencePicture.hpp"

#include "app/kit/RoundedClip.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/PictureGrab.hpp"

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <thread>

namespace korvessan {

BriefReferencePicture::BriefReferencePicture(QQuickItem* parent) : QQuickPaintedItem(parent) {}

BriefReferencePicture::~BriefReferencePicture() = default;

void BriefReferencePicture::setPath(const QString& path) {
  if (path_ == path) return;
  path_ = path;
  Q_EMIT pathChanged();
  start();
}

void BriefReferencePicture::setPreview(bool value) {
  if (preview_ == value) return;
  preview_ = value;
  Q_EMIT pathChanged();
  start();
}

std::optional<QImage> BriefReferencePicture::load(const std::filesystem::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  // Must be set before read(), so a photo stored sideways with an orientation tag comes out
  // upright.
  reader.setAutoTransform(true);
  QImage still = reader.read();
  if (!still.isNull()) return still;
  try {
    auto input = MediaInput::open(file);
    if (!input) return std::nullopt;
    auto picture = firstPicture(*input, 320, 320);
    // The image below is laid out as three bytes a pixel, so a picture with another number of
    // bands is turned down.
    if (!picture || picture->width <= 0 || picture->bands != 3) return std::nullopt;
    QImage out(picture->pixels.data(), picture->width, picture->height, picture->width * 3, QImage::Format_RGB888);
    // `out` only borrows the pixels of `picture`, which end with this block; the copy owns its
    // own.
    return out.copy();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void BriefReferencePicture::start() {
  // Counted up even when nothing is loaded, so a read still running for the old path can't bring
  // its picture back.
  const int mine = ++*generation_;
  if (preview_ || path_.isEmpty() || path_.contains("://")) {
    if (!image_.isNull()) {
      image_ = {};
      Q_EMIT loadedChanged();
      update();
    }
    return;
  }
  QPointer<BriefReferencePicture> self(this);
  // Held weakly, so a running read doesn't keep the counter alive after the item is gone.
  std::weak_ptr<int> generation = generation_;
  std::thread([self, generation, mine, file = std::filesystem::path(path_.toStdString())] {
    std::optional<QImage> picture = load(file);
    if (!picture) return;  // what the card showed stays
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, mine, image = std::move(*picture)] {
          auto g = generation.lock();
          if (!self || !g || *g != mine) return;
          self->image_ = image;
          Q_EMIT self->loadedChanged();
          self->update();
        },
        Qt::QueuedConnection);
  }).detach();
}

void BriefReferencePicture::paint(QPainter* painter) {
  if (image_.isNull()) return;
  // Fill the frame, cropping what falls outside and keeping the aspect.
  const QSizeF box = size();
  // A 400 × 200 picture in a 100 × 100 box scales to 200 × 100 and starts at x = -50, losing 50 on
  // each side.
  const QSizeF scaled = QSizeF(image_.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
  const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(),
                      scaled.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  if (const QPainterPath clip = RoundedClip::shapeFor(this); !clip.isEmpty()) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip, Qt::IntersectClip);
  }
  painter->drawImage(target, image_);
}

}  // namespace korvessan
