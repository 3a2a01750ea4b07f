/*
 * Follows the desktop's notification switch and tells QML only when the answer differs from the
 * last one. Application state changes, focus changes and one delayed call all lead to check(),
 * which compares the desktop's answer with denied_ and emits changed() on a difference. The
 * preview flag cuts that path off at its start.
 */
#include "app/rooms/settings/NotificationsPaneModel.hpp"

#include "app/pieces/SystemNotifications.hpp"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace korvessan {

NotificationsPaneModel::NotificationsPaneModel(QObject* parent) : QObject(parent) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    active_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) check();
    });
    focus_ = connect(app, &QGuiApplication::focusWindowChanged, this, [this] { check(); });
  }
  // After QML has set `preview`: a still asks nothing.
  QTimer::singleShot(0, this, &NotificationsPaneModel::check);
}

NotificationsPaneModel::~NotificationsPaneModel() {
  disconnect(active_);
  disconnect(focus_);
}

void NotificationsPaneModel::setPreview(bool preview) {
  if (preview_ == preview) return;
  preview_ = preview;
  // Entering a preview drops a denial found earlier, so the banner goes too.
  if (preview_) denied_ = false;
  Q_EMIT changed();
}

QString NotificationsPaneModel::bannerText() const {
  return QStringLiteral("Notifications are off for Korvessan in Settings.");
}

QString NotificationsPaneModel::bannerButton() const {
  return QStringLiteral("Open Settings");
}

void NotificationsPaneModel::check() {
  if (preview_) return;
  const bool denied = SystemNotifications::deniedByDesktop();
  // Focus moves often; an unchanged answer must not make the bindings evaluate again.
  if (denied == denied_) return;
  denied_ = denied;
  Q_EMIT changed();
}

bool NotificationsPaneModel::openSettings() {
  return SystemNotifications::openSystemSettings();
}

}  // namespace korvessan
