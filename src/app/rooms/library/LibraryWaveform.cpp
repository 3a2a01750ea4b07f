/*
 * Turns levels into bar rectangles and paints them in two colours by the library's playing
 * progress. A property change or a change of the playing file leads to follow, which ties repaints
 * to the window's frames or lets them go. Painting asks the library model for the progress each
 * time, so no position is stored here.
 */
#include "app/rooms/library/LibraryWaveform.hpp"

#include "app/models/LibraryModel.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>

namespace korvessan {

LibraryWaveform::LibraryWaveform(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &LibraryWaveform::changed, this, [this] {
    follow();
    update();
  });
  connect(&LibraryModel::shared(), &LibraryModel::playingChanged, this, &LibraryWaveform::follow);
  // An item gets its window only after construction, so a file that is already playing can be
  // followed only once this signal comes.
  connect(this, &QQuickItem::windowChanged, this, &LibraryWaveform::follow);
}

std::vector<LibraryWaveform::Bar> LibraryWaveform::bars(const std::vector<float>& levels, QSizeF size,
                                                        std::optional<double> progress) {
  std::vector<Bar> out;
  const size_t n = levels.size();
  if (n == 0) return out;
  const double step = size.width() / double(n);
  // A bar takes 0.6 of its step, but at least one pixel. For 20 levels across 100, the step is 5,
  // the width 3, the radius 1.5 and the first bar starts at 1.
  const double width = std::max(0.6 * step, 1.0);
  const double radius = std::min(0.3 * step, 1.5);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const double height = std::max(size.height() * double(levels[i]), 2.0);
    // A bar counts as played from its left edge on: with 20 levels and progress 0.5, bars 0 to 9
    // are played and bar 10 is not. Without progress none is.
    const bool played = progress && double(i) / double(n) < *progress;
    out.push_back({QRectF(0.2 * step + double(i) * step, (size.height() - height) / 2, width, height), radius, played});
  }
  return out;
}

void LibraryWaveform::paint(QPainter* painter) {
  ++paints_;
  const double p = LibraryModel::shared().progressOf(file_);
  // A negative progress means there is none for this file, which differs from 0, a sound at its
  // start.
  const std::optional<double> progress = p >= 0 ? std::optional(p) : std::nullopt;
  painter->setPen(Qt::NoPen);
  for (const Bar& bar : bars(levels_, size(), progress)) {
    painter->setBrush(bar.played ? played_ : color_);
    painter->drawRoundedRect(bar.rect, bar.radius, bar.radius);
  }
  Q_EMIT painted();
}

void LibraryWaveform::follow() {
  const bool playing = !file_.isEmpty() && LibraryModel::shared().playingText() == file_;
  // The check on the stored connection keeps repeated calls from connecting twice.
  if (playing && !frames_ && window()) {
    frames_ = connect(window(), &QQuickWindow::frameSwapped, this, [this] { update(); });
  } else if (!playing && frames_) {
    disconnect(frames_);
    frames_ = {};
  }
  // This also runs after letting go of the frames, so the bars are painted once more when the
  // sound stops.
  update();
}

QVariantList LibraryWaveform::levelList() const {
  QVariantList out;
  for (float level : levels_) out.append(double(level));
  return out;
}

void LibraryWaveform::setLevelList(const QVariantList& list) {
  std::vector<float> levels;
  levels.reserve(size_t(list.size()));
  for (const QVariant& v : list) levels.push_back(float(v.toDouble()));
  if (levels == levels_) return;
  levels_ = std::move(levels);
  Q_EMIT changed();
}

}  // namespace korvessan
