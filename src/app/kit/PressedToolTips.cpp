/*
 * Closes the tool tip that a QML engine's items share as soon as a mouse button or a touch goes
 * down in one of its windows. A single filter on the application sees the presses, finds the
 * window's engine and looks up its tip, which is kept in tips_ after the first search.
 */
#include "app/kit/PressedToolTips.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace korvessan::Kit {

void PressedToolTips::install() {
  static bool done = false;
  // Without an application nothing is marked as done, so a later call can still install the
  // filter.
  if (done || !QCoreApplication::instance()) return;
  done = true;
  QCoreApplication::instance()->installEventFilter(new PressedToolTips(QCoreApplication::instance()));
}

bool PressedToolTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin) return false;
  auto* window = qobject_cast<QQuickWindow*>(watched);
  QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
  if (!engine) return false;
  if (QObject* tip = toolTipOf(*engine); tip && tip->property("visible").toBool())
    QMetaObject::invokeMethod(tip, "close");
  // False lets the press travel on to what lies under it.
  return false;
}

QObject* PressedToolTips::toolTipOf(QQmlEngine& engine) {
  if (auto at = tips_.find(&engine); at != tips_.end()) return at->second;
  QQmlComponent asking(&engine);
  asking.setData("import QtQuick\nimport QtQuick.Controls\nItem { readonly property var tip: ToolTip.toolTip }",
                 QUrl());
  std::unique_ptr<QObject> item(asking.create());
  QObject* tip = item ? item->property("tip").value<QObject*>() : nullptr;
  tips_[&engine] = tip;
  // A new engine may come at a freed one's address.
  if (tip) connect(&engine, &QObject::destroyed, this, [this, e = &engine] { tips_.erase(e); });
  return tip;
}

}  // namespace korvessan::Kit
