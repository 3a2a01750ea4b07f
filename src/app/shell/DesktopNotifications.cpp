#include "app/shell/DesktopNotifications.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace korvessan {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// A connection of our own: the shared session connection holds back signals
// until the main loop has started.
QDBusConnection bus() {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("korvessan-notifications"));
}
}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {
  auto connection = bus();
  connection.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
  connection.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QString DesktopNotifications::escapedBody(const std::string& body) {
  return QString::fromStdString(body).toHtmlEscaped();
}

void DesktopNotifications::post(const NotificationRequest& request) {
  QVariantMap hints;
  for (const auto& [key, value] : request.hints) {
    // The one hint the server reads as a boolean.
    if (key == "suppress-sound")
      hints.insert(QString::fromStdString(key), value == "true");
    else
      hints.insert(QString::fromStdString(key), QString::fromStdString(value));
  }
  auto call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
  call << QStringLiteral("Korvessan") << uint(0) << QString() << QString::fromStdString(request.title)
       << escapedBody(request.body) << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints
       << int(-1);
  // A stuck notification server must never hold up the window.
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, hints = request.hints](QDBusPendingCallWatcher* finished) {
            QDBusPendingReply<uint> reply = *finished;
            finished->deleteLater();
            if (reply.isError()) {
              KorvessanLog::warning("The notification wasn’t shown: " + reply.error().message().toStdString(), "app");
              return;
            }
            posted_[reply.value()] = hints;
          });
}

void DesktopNotifications::askServer(std::function<void()> answered) {
  auto call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation"));
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (answered) answered();
          });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
  auto it = posted_.find(id);
  if (it == posted_.end() || action != QStringLiteral("default")) return;
  auto hints = it->second;
  posted_.erase(it);
  Q_EMIT activated(hints["film"], hints["room"]);
}

void DesktopNotifications::onClosed(uint id, uint) {
  posted_.erase(id);
}

}  // namespace korvessan
