#pragma once

// The brand mark in chrome: a still at a time of the light's cycle (`at`) or
// at a light angle (`light`), else animating by the kit clock, at most 60
// frames a second drawn on a worker; the plain mark with reduced motion or
// where the window is drawn by the processor.

#include "app/kit/KitMotion.hpp"

#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace korvessan {

class ChromeMark : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
  Q_PROPERTY(double at READ at WRITE setAt NOTIFY changed)
  Q_PROPERTY(double light READ light WRITE setLight NOTIFY changed)
  // Drawn toned as a picture is: `greyscale` of its colour drained, then
  // multiplied by a grey of lightness `multiply`.
  Q_PROPERTY(double greyscale READ greyscale WRITE setGreyscale NOTIFY toneChanged)
  Q_PROPERTY(double multiply READ multiply WRITE setMultiply NOTIFY toneChanged)
  // Pixels of the shown image, for tests: 0 when none.
  Q_PROPERTY(int renderedPixels READ renderedPixels NOTIFY rendered)

public:
  explicit ChromeMark(QQuickItem* parent = nullptr);
  ~ChromeMark() override;
  void paint(QPainter* painter) override;

  double size() const { return size_; }
  void setSize(double v);
  double at() const { return at_; }
  void setAt(double v);
  double light() const { return light_; }
  void setLight(double v);
  int renderedPixels() const { return shown_.isNull() ? 0 : shown_.width(); }
  double greyscale() const { return greyscale_; }
  void setGreyscale(double v);
  double multiply() const { return multiply_; }
  void setMultiply(double v);

  // round(x), halves away from zero.
  static int pixelsFor(double size, double scale) { return int(std::lround(size * scale)); }

Q_SIGNALS:
  void changed();
  void rendered();
  void toneChanged();

private:
  double size_ = 64;
  double at_ = NAN;
  double light_ = NAN;
  QImage shown_;
  double greyscale_ = 0;
  double multiply_ = 1;
  // The shown image toned, made again only when it or the tone changes.
  QImage toned_;
  qint64 tonedKey_ = 0;
  // The light's angle and the pixels of the last frame asked of the worker.
  double shownAngle_ = NAN;
  int shownPixels_ = 0;
  QTimer ticker_;
  std::atomic<bool> busy_{false};
  // Counts the refreshes: a frame asked for before the last one is dropped
  // when it lands, so a still set after it is kept.
  int generation_ = 0;
  // Reduce motion turned on or off while the mark shows: the light stops on
  // the plain mark, or moves again.
  KitMotion::MotionWatch motion_{[this] { refresh(); }};

  double displayScale() const;
  void refresh();
  void tick();
};

}  // namespace korvessan
