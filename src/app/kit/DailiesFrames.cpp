/*
 * Fetches still frames from footage without holding up the caller. A request is rounded to one of
 * a fixed number of steps, looked up in a cache, and otherwise decoded on a small thread pool. The
 * result is queued back to this object's own thread, where the cache is filled and the caller is
 * answered.
 */
#include "app/kit/DailiesFrames.hpp"

#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/PictureGrab.hpp"

#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <limits>

namespace korvessan {

namespace {

// Runs on a pool thread. Each failure, exceptions included, becomes a null image.
QImage decode(const std::string& path, double seconds) {
  try {
    auto input = MediaInput::open(path);
    auto picture = pictureAt(*input, seconds, DailiesFrames::maxSide, DailiesFrames::maxSide, 0.5);
    if (!picture || picture->bands != 3) return {};
    QImage image(picture->width, picture->height, QImage::Format_RGB888);
    // Copied row by row, because QImage may pad its lines while the source is packed tight.
    for (int y = 0; y < picture->height; ++y)
      std::copy_n(picture->pixels.data() + static_cast<std::size_t>(y) * picture->width * 3, picture->width * 3,
                  image.scanLine(y));
    return image;
  } catch (const std::exception&) {
    // Unreadable footage shows no frame; the card keeps its ground.
    return {};
  }
}

}  // namespace

DailiesFrames::DailiesFrames() : QObject(QCoreApplication::instance()) {
  pool_.setMaxThreadCount(2);
}

DailiesFrames& DailiesFrames::shared() {
  static auto* frames = new DailiesFrames();
  return *frames;
}

int DailiesFrames::step(double fraction) {
  // The negated test sends NaN to the last step, along with 1 and above.
  if (!(fraction < 1)) return steps;
  return static_cast<int>(std::round(std::max(fraction, 0.0) * steps));
}

QString DailiesFrames::key(const std::string& path, int step) {
  return QString::fromStdString(path) + '#' + QString::number(step);
}

void DailiesFrames::frame(const MediaAsset& asset, double fraction, QObject* context,
                          std::function<void(const QImage&)> done) {
  int at = step(fraction);
  QString k = key(asset.path, at);
  // A cached frame is answered before this call returns, a decoded one later, so callers must
  // allow for both.
  if (auto it = cache_.find(k); it != cache_.end()) {
    done(it->second);
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(asset.path, ec)) {
    done({});
    return;
  }
  // A timescale below 1 can't be divided by; NaN sends it to the same refusal as other lengths
  // that aren't finite.
  double length = asset.duration.timescale < 1 ? std::numeric_limits<double>::quiet_NaN()
                                               : static_cast<double>(asset.duration.value) / asset.duration.timescale;
  if (!std::isfinite(length)) {
    done({});
    return;
  }
  // Taken from the rounded step, not the fraction, so requests sharing a key decode the same
  // moment.
  double seconds = length * at / steps;
  QPointer<DailiesFrames> self(this);
  QPointer<QObject> asker(context);
  std::string path = asset.path;
  pool_.start([self, asker, path, seconds, k, done = std::move(done)] {
    QImage picture = decode(path, seconds);
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, asker, k, picture, done] {
          ++self->decoded_;
          // A failed decode isn't kept, so the next request tries again. A good one is kept even
          // if its asker has gone.
          if (!picture.isNull()) self->store(k, picture);
          if (asker) done(picture);
        },
        Qt::QueuedConnection);
  });
}

void DailiesFrames::store(const QString& k, const QImage& picture) {
  // Two overlapping requests for one frame keep the later picture under one entry.
  if (auto it = cache_.find(k); it != cache_.end()) {
    it->second = picture;
    return;
  }
  // The entry stored first goes first; being asked for again doesn't save it.
  if (order_.size() >= capacity) {
    cache_.erase(order_.front());
    order_.pop_front();
  }
  cache_.emplace(k, picture);
  order_.push_back(k);
}

}  // namespace korvessan
