/*
 * Draws tiled noise over a window and cuts out the rectangles of items that ask to be left clear.
 * Attached objects and overlays enlist in two global lists under one lock; a change to an item's
 * geometry, visibility or window asks the overlays of that window to repaint, and painting then
 * collects the current holes afresh. The lock is not recursive and holesMoved takes it, so it must
 * be released before that call.
 */
#include "app/kit/KitGrain.hpp"

#include "core/store/InterfaceDefaults.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace korvessan {

const std::vector<std::uint8_t>& KitGrain::bytes() {
  static const std::vector<std::uint8_t> made = [] {
    std::vector<std::uint8_t> b(std::size_t(side) * side * 4, 0);
    // A xorshift generator: a state of zero would stay zero for good, so the seed must not be
    // zero. The 180 × 180 pixels take 129600 bytes. The last shift, by 17, leaves the low byte
    // alone, so each v is also the low byte of the new state.
    std::uint64_t s = seed;
    for (std::size_t p = 0; p < b.size(); p += 4) {
      s ^= s << 13;
      std::uint64_t t = s ^ (s >> 7);
      s = t ^ (t << 17);
      std::uint8_t v = std::uint8_t(t & 0xff);
      b[p] = b[p + 1] = b[p + 2] = b[p + 3] = v;
    }
    return b;
  }();
  return made;
}

// The QImage built on bytes() only borrows that buffer; copy() gives the caller pixels of its own.
QImage KitGrain::texture() {
  // Colour equals alpha: premultiplied white. RGBA byte order as in memory.
  return QImage(bytes().data(), side, side, side * 4, QImage::Format_RGBA8888_Premultiplied).copy();
}

namespace {

std::mutex registryLock;
std::vector<ClearOfGrain*>& clearers() {
  static std::vector<ClearOfGrain*> all;
  return all;
}
std::vector<GrainOverlay*>& overlays() {
  static std::vector<GrainOverlay*> all;
  return all;
}

// The nearest ancestor that scrolls its content: a Flickable's viewport.
QQuickItem* viewportOf(QQuickItem* item) {
  // The search begins at the parent, so a Flickable is never cut to itself, and it goes by
  // property names instead of by type.
  for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
    if (p->metaObject()->indexOfProperty("contentY") >= 0 && p->metaObject()->indexOfProperty("flicking") >= 0)
      return p;
  return nullptr;
}

}  // namespace

ClearOfGrain::ClearOfGrain(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
  std::lock_guard guard(registryLock);
  clearers().push_back(this);
}

ClearOfGrain::~ClearOfGrain() {
  {
    std::lock_guard guard(registryLock);
    std::erase(clearers(), this);
  }
  // The item is gone by now, and with it the way to its window: the grain
  // is told through the window last seen, else its hole stays cut.
  if (clear_ && shownIn_) GrainOverlay::holesMoved(shownIn_);
}

void ClearOfGrain::setClear(bool v) {
  if (v == clear_) return;
  clear_ = v;
  follow();
  Q_EMIT clearChanged();
  changed();
}

void ClearOfGrain::follow() {
  if (!item_) return;
  // Unique connections let follow() run again on each change of `clear` without doubling the
  // calls.
  for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                      &QQuickItem::heightChanged, &QQuickItem::visibleChanged})
    connect(item_, signal, this, &ClearOfGrain::changed, Qt::UniqueConnection);
  connect(item_, &QQuickItem::windowChanged, this, &ClearOfGrain::changed, Qt::UniqueConnection);
  if (auto* viewport = viewportOf(item_)) {
    // The viewport is known here only as a QQuickItem, so its content signals are connected by
    // name, which needs a declared slot to receive them.
    connect(viewport, SIGNAL(contentXChanged()), this, SLOT(changedSlot()), Qt::UniqueConnection);
    connect(viewport, SIGNAL(contentYChanged()), this, SLOT(changedSlot()), Qt::UniqueConnection);
  }
}

void ClearOfGrain::changed() {
  QQuickWindow* now = window();
  // An item moved to another window, or out of one, leaves a hole behind.
  if (shownIn_ && shownIn_ != now) GrainOverlay::holesMoved(shownIn_);
  shownIn_ = now;
  if (now) GrainOverlay::holesMoved(now);
}

QQuickWindow* ClearOfGrain::window() const {
  return item_ ? item_->window() : nullptr;
}

QRectF ClearOfGrain::hole() const {
  if (!clear_ || !item_ || !item_->isVisible()) return {};
  QRectF r = item_->mapRectToScene(QRectF(0, 0, item_->width(), item_->height()));
  // An item 60 high at scene y 80, in a viewport that starts at y 100, leaves a hole from 100 to
  // 140.
  if (auto* viewport = viewportOf(item_))
    r &= viewport->mapRectToScene(QRectF(0, 0, viewport->width(), viewport->height()));
  return r.isEmpty() ? QRectF() : r;
}

std::vector<QRectF> ClearOfGrain::holes(const QQuickWindow* window) {
  std::lock_guard guard(registryLock);
  std::vector<QRectF> out;
  for (auto* c : clearers())
    if (c->window() == window)
      if (QRectF r = c->hole(); !r.isEmpty()) out.push_back(r);
  return out;
}

GrainOverlay::GrainOverlay(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
  connect(this, &GrainOverlay::changed, this, [this] { update(); });
  std::lock_guard guard(registryLock);
  overlays().push_back(this);
  connect(this, &QObject::destroyed, [this] {
    std::lock_guard g(registryLock);
    std::erase(overlays(), this);
  });
}

bool GrainOverlay::enabledByPreference() {
  // Read afresh; a value of another kind reads as the factory one.
  return InterfaceDefaults::flag("filmGrain");
}

void GrainOverlay::holesMoved(const QQuickWindow* window) {
  std::vector<GrainOverlay*> here;
  {
    std::lock_guard guard(registryLock);
    for (auto* o : overlays())
      if (o->window() == window) here.push_back(o);
  }
  for (auto* o : here) o->update();
}

void GrainOverlay::grainPreferenceChanged() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(
        app, [] { grainPreferenceChanged(); }, Qt::QueuedConnection);
    return;
  }
  // Guarded pointers, because a slot run for one overlay may destroy another before its turn
  // comes.
  std::vector<QPointer<GrainOverlay>> all;
  {
    std::lock_guard guard(registryLock);
    for (auto* o : overlays()) all.emplace_back(o);
  }
  for (const auto& o : all)
    if (o) Q_EMIT o->preferenceChanged();
}

void GrainOverlay::paint(QPainter* painter) {
  static const QImage grain = KitGrain::texture();
  QPainterPath holes;
  // With the default odd-even rule, the overlap of two holes would count as outside them and grain
  // would show there.
  holes.setFillRule(Qt::WindingFill);
  if (!coversHoles_)
    for (const QRectF& r : ClearOfGrain::holes(window())) holes.addRect(mapRectFromScene(r));
  QPainterPath shown;
  shown.addRect(QRectF(0, 0, width(), height()));
  shown = shown.subtracted(holes);
  painter->setClipPath(shown);
  painter->setOpacity(opacity_);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->fillRect(QRectF(0, 0, width(), height()), QBrush(grain));
}

}  // namespace korvessan
