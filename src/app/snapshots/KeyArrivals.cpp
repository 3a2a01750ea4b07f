#include "app/snapshots/KeyArrivals.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace korvessan {

namespace {

KeyArrivals* counting = nullptr;

// A press is counted on the top-level window it came to: the X server may
// name a child window of Qt's under the pointer instead.
WId topLevelOf(WId id) {
  for (QWindow* w : QGuiApplication::allWindows()) {
    // winId() would make a native window for one that has none.
    if (!w->handle() || w->winId() != id) continue;
    while (w->parent()) w = w->parent();
    return w->handle() ? w->winId() : id;
  }
  return id;
}

}  // namespace

KeyArrivals::KeyArrivals() {
  QCoreApplication::instance()->installNativeEventFilter(this);
  counting = this;
}

KeyArrivals::~KeyArrivals() {
  counting = nullptr;
}

bool KeyArrivals::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only says another client sent the event.
  if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
    ++taken_[topLevelOf(WId(reinterpret_cast<const xcb_key_press_event_t*>(event)->event))];
  return false;
}

QJsonObject KeyArrivals::counts() {
  QJsonObject out;
  if (counting)
    for (const auto& [id, n] : counting->taken_) out[QString::number(id)] = n;
  return out;
}

}  // namespace korvessan
