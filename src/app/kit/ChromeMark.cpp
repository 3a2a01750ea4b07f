#include "app/kit/ChromeMark.hpp"

#include "app/kit/BrandAssets.hpp"
#include "app/kit/ChromeLight.hpp"
#include "app/kit/FootageViews.hpp"
#include "app/kit/KitClock.hpp"
#include "app/kit/KitMotion.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThreadPool>

#include <algorithm>
#include <cstring>

namespace korvessan {

namespace {

// Whether the window's frames are drawn by the processor: Qt Quick's own
// software renderer, or OpenGL through one of Mesa's rasterisers (a machine
// with no graphics card, a virtual display). Asked of OpenGL once a process.
bool drawnByTheProcessor(QQuickWindow* window) {
  if (!window) return false;
  const QSGRendererInterface* renderer = window->rendererInterface();
  const QSGRendererInterface::GraphicsApi api = renderer ? renderer->graphicsApi() : QQuickWindow::graphicsApi();
  if (api == QSGRendererInterface::Software) return true;
  if (api != QSGRendererInterface::OpenGL) return false;
  static const bool rasterised = [] {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return true;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const bool software = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                                   std::strstr(name, "Software Rasterizer"));
    context.doneCurrent();
    return software;
  }();
  return rasterised;
}

}  // namespace

ChromeMark::ChromeMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitSize(size_, size_);
  setAntialiasing(true);
  // At most sixty ticks a second: 16 would be 62.5, and a coarse timer may
  // fire a little early.
  ticker_.setTimerType(Qt::PreciseTimer);
  ticker_.setInterval(17);
  connect(&ticker_, &QTimer::timeout, this, &ChromeMark::tick);
  connect(this, &ChromeMark::changed, this, &ChromeMark::refresh);
  connect(this, &QQuickItem::windowChanged, this, &ChromeMark::refresh);
}

ChromeMark::~ChromeMark() {
  // The item's own teardown tells of its window going: this mark, half gone
  // by then, must not answer by lighting itself again.
  disconnect(this, &QQuickItem::windowChanged, this, &ChromeMark::refresh);
  ticker_.stop();
}

void ChromeMark::setSize(double v) {
  if (v == size_) return;
  size_ = v;
  setImplicitSize(v, v);
  Q_EMIT changed();
}
void ChromeMark::setAt(double v) {
  if (v == at_ || (std::isnan(v) && std::isnan(at_))) return;
  at_ = v;
  Q_EMIT changed();
}
void ChromeMark::setLight(double v) {
  if (v == light_ || (std::isnan(v) && std::isnan(light_))) return;
  light_ = v;
  Q_EMIT changed();
}

void ChromeMark::setGreyscale(double v) {
  if (v == greyscale_) return;
  greyscale_ = v;
  tonedKey_ = 0;
  Q_EMIT toneChanged();
  update();
}
void ChromeMark::setMultiply(double v) {
  if (v == multiply_) return;
  multiply_ = v;
  tonedKey_ = 0;
  Q_EMIT toneChanged();
  update();
}

// The window's pixel ratio times any scaling on the way to it.
double ChromeMark::displayScale() const {
  double ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
  QRectF mapped = mapRectToScene(QRectF(0, 0, 100, 100));
  return ratio * (mapped.width() > 0 ? mapped.width() / 100 : 1);
}

void ChromeMark::refresh() {
  ticker_.stop();
  ++generation_;
  shown_ = QImage();
  shownAngle_ = NAN;
  shownPixels_ = 0;
  const QImage& mark = BrandAssets::mark();
  auto* renderer = ChromeLightRenderer::shared();
  if (mark.isNull()) {
    // nothing to show
  } else if (!renderer) {
    shown_ = mark;
  } else if (!std::isnan(at_)) {
    shown_ = renderer->image(ChromeLight::angleAt(at_), pixelsFor(size_, 2));
  } else if (!std::isnan(light_)) {
    shown_ = renderer->image(light_, pixelsFor(size_, std::max(displayScale(), 2.0)));
  } else if (KitMotion::reducesMotion() || (!KitClock::pinned() && drawnByTheProcessor(window()))) {
    // Each frame of the light draws the whole window again; drawn by the
    // processor, sixty a second took most of a core while nothing else moved.
    // A pinned clock draws one still, lit as anywhere.
    shown_ = mark;
  } else {
    tick();
    if (!KitClock::pinned()) ticker_.start();
  }
  update();
  Q_EMIT rendered();
}

void ChromeMark::tick() {
  auto* renderer = ChromeLightRenderer::shared();
  if (!renderer) return;
  double angle = ChromeLight::angleAt(KitClock::now());
  int pixels = pixelsFor(size_, displayScale());
  if (KitClock::pinned()) {
    shown_ = renderer->image(angle, pixels);
    return;
  }
  // At rest for a third of each cycle: the frame asked for last stays.
  if (angle == shownAngle_ && pixels == shownPixels_) return;
  // One frame in flight; the newest finished one is shown.
  if (busy_.exchange(true)) return;
  shownAngle_ = angle;
  shownPixels_ = pixels;
  QPointer<ChromeMark> self(this);
  const int generation = generation_;
  QThreadPool::globalInstance()->start([self, renderer, angle, pixels, generation] {
    QImage frame = renderer->image(angle, pixels);
    QMetaObject::invokeMethod(
        qApp,
        [self, frame, generation] {
          if (!self) return;
          self->busy_ = false;
          if (generation != self->generation_) return;
          self->shown_ = frame;
          self->update();
          Q_EMIT self->rendered();
        },
        Qt::QueuedConnection);
  });
}

void ChromeMark::paint(QPainter* painter) {
  if (shown_.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage* drawn = &shown_;
  if (greyscale_ > 0 || multiply_ < 1) {
    if (tonedKey_ != shown_.cacheKey()) {
      toned_ = shown_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      FootageArtView::tone(toned_, std::clamp(greyscale_, 0.0, 1.0), std::clamp(multiply_, 0.0, 1.0));
      tonedKey_ = shown_.cacheKey();
    }
    drawn = &toned_;
  }
  // Stretched to the frame, whatever the image's pixels.
  painter->drawImage(QRectF(0, 0, width(), height()), *drawn);
}

}  // namespace korvessan
