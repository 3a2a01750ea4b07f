#include "app/shell/RoomWarmup.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>

namespace korvessan {

namespace {

std::atomic<bool>& enabled() {
  static std::atomic<bool> on{true};
  return on;
}

// A moment after the window's first frame: what opens with the window (the
// first room's pictures, the film's reading) goes first.
constexpr int idleMilliseconds = 400;

}  // namespace

class RoomWarmup::Making : public QQmlIncubator {
public:
  explicit Making(RoomWarmup& owner) : QQmlIncubator(QQmlIncubator::Asynchronous), owner_(owner) {}

protected:
  void statusChanged(Status status) override {
    if (status == Ready) {
      // Thrown away once the turn is over: it is still being handed back here.
      if (QObject* made = object()) made->deleteLater();
      QTimer::singleShot(0, &owner_, [o = &owner_] { o->finished(true); });
    } else if (status == Error) {
      QString why;
      for (const QQmlError& e : errors()) why += (why.isEmpty() ? "" : "; ") + e.toString();
      KorvessanLog::warning("A room couldn’t be made ahead of its showing: " + why.toStdString(), "app");
      QTimer::singleShot(0, &owner_, [o = &owner_] { o->finished(false); });
    }
  }

private:
  RoomWarmup& owner_;
};

RoomWarmup::RoomWarmup(QObject* parent) : QObject(parent) {}

RoomWarmup::~RoomWarmup() {
  if (making_) making_->clear();
}

void RoomWarmup::setRoom(QQmlComponent* room) {
  if (room_ == room) return;
  room_ = room;
  Q_EMIT changed();
  consider();
}

void RoomWarmup::setArmed(bool armed) {
  if (armed_ == armed) return;
  armed_ = armed;
  Q_EMIT changed();
  consider();
}

void RoomWarmup::setRoomShown(bool shown) {
  if (roomShown_ == shown) return;
  roomShown_ = shown;
  // Shown for real: what the warming was for is done, or no longer needed.
  if (shown && !warmed_) {
    QObject::disconnect(frameLink_);
    frameLink_ = {};
    if (making_) making_->clear();
    making_.reset();
    warmed_ = true;
  }
  Q_EMIT changed();
}

void RoomWarmup::setEnabled(bool on) {
  enabled() = on;
}

void RoomWarmup::registerType() {
  qmlRegisterType<RoomWarmup>("Korvessan.Shell", 1, 0, "RoomWarmup");
}

QQuickItem* RoomWarmup::host() const {
  return qobject_cast<QQuickItem*>(parent());
}

void RoomWarmup::consider() {
  if (!enabled() || warmed_ || making_ || due_ || !armed_ || !room_) return;
  QQuickItem* item = host();
  if (!item) return;
  if (QQuickWindow* window = item->window()) {
    if (frameLink_) return;
    // Drawn, whichever thread draws it and whether or not it is swapped.
    frameLink_ = connect(
        window, &QQuickWindow::afterRendering, this,
        [this] {
          QObject::disconnect(frameLink_);
          frameLink_ = {};
          due_ = true;
          QTimer::singleShot(idleMilliseconds, this, [this] {
            due_ = false;
            begin();
          });
        },
        Qt::QueuedConnection);
  } else if (!windowLink_) {
    windowLink_ = connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow* w) {
      if (!w) return;
      QObject::disconnect(windowLink_);
      windowLink_ = {};
      consider();
    });
  }
}

void RoomWarmup::begin() {
  if (!enabled() || warmed_ || making_ || !room_) return;
  // Not now: the next arming tries again.
  if (!armed_) return;
  QQmlContext* context = room_->creationContext();
  if (!context) context = qmlContext(this);
  making_ = std::make_unique<Making>(*this);
  // At the window's size, so its lists make the rows they would show.
  if (QQuickItem* item = host(); item && item->window()) {
    const QSize size = item->window()->size();
    making_->setInitialProperties({{"width", size.width()}, {"height", size.height()}});
  }
  room_->create(*making_, context);
}

void RoomWarmup::finished(bool made) {
  making_.reset();
  warmed_ = true;
  Q_EMIT changed();
  // The room's garbage goes now, while the window is idle, rather than in
  // the middle of some later switch.
  if (made)
    if (QQmlEngine* engine = qmlEngine(this)) engine->collectGarbage();
}

}  // namespace korvessan
