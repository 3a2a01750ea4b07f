#include "app/rooms/cut/WindowReader.hpp"

#include <QMetaObject>
#include <QQuickWindow>

namespace korvessan {

WindowReader::WindowReader(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, false);
}

void WindowReader::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemSceneChange) return;
  // Never from inside the move: the receiver changes state from the report.
  QPointer<QWindow> window(static_cast<QWindow*>(value.window));
  const bool had = value.window != nullptr;
  QMetaObject::invokeMethod(
      this,
      [this, window, had] {
        ++reports_;
        Q_EMIT windowReported(had ? window.data() : nullptr);
      },
      Qt::QueuedConnection);
}

}  // namespace korvessan
