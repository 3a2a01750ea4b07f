/*
 * Posts notifications through Notify calls on the session bus and turns a click on one into the
 * activated signal. A successful reply puts the server's id, its bus name and the request's hints
 * into posted_, which both signal handlers look up by id and erase from. An entry lasts until its
 * default action is invoked or its server reports it closed.
 */
#include "app/shell/DesktopNotifications.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QDBusMessage>
#include <QVariantMap>

namespace korvessan {

namespace {
// Serves as both the bus name and the interface name in the calls below.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// A notification server this slow is taken for none.
constexpr std::chrono::milliseconds serverLimit{5000};
}  // namespace

DesktopNotifications::DesktopNotifications(DesktopBus& bus, QObject* parent) : QObject(parent), bus_(bus) {
  // Only the server that showed a notification speaks for it.
  bus_.listen(path, service, QStringLiteral("ActionInvoked"), this, [this](const QDBusMessage& signal) {
    const QVariantList a = signal.arguments();
    if (a.size() >= 2) onActionInvoked(signal.service(), a[0].toUInt(), a[1].toString());
  });
  bus_.listen(path, service, QStringLiteral("NotificationClosed"), this, [this](const QDBusMessage& signal) {
    if (!signal.arguments().isEmpty()) onClosed(signal.service(), signal.arguments().constFirst().toUInt());
  });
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
  // Id 0 asks for a new notification instead of replacing one, and -1 leaves the expiry time to
  // the server. The "default" action is the one a click on the notification itself invokes.
  call << QStringLiteral("Korvessan") << uint(0) << QString() << QString::fromStdString(request.title)
       << escapedBody(request.body) << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints
       << int(-1);
  // The hints are captured by copy because the request may be gone when the reply comes.
  bus_.call(call, serverLimit, this, [this, hints = request.hints](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      KorvessanLog::warning("The notification wasn’t shown: " + reply.errorMessage().toStdString(), "app");
      return;
    }
    posted_[reply.arguments().constFirst().toUInt()] = {reply.service(), hints};
  });
}

void DesktopNotifications::askServer(std::function<void()> answered) {
  auto call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation"));
  bus_.call(call, serverLimit, this, [answered = std::move(answered)](const QDBusMessage&) {
    if (answered) answered();
  });
}

void DesktopNotifications::onActionInvoked(const QString& sender, uint id, const QString& action) {
  auto it = posted_.find(id);
  // An id means something only together with its server, since another server may hand out the
  // same number.
  if (it == posted_.end() || it->second.server != sender || action != QStringLiteral("default")) return;
  // Copied before the erase destroys the entry. A hint that wasn't posted reads as an empty
  // string.
  auto hints = it->second.hints;
  posted_.erase(it);
  Q_EMIT activated(hints["film"], hints["room"]);
}

void DesktopNotifications::onClosed(const QString& sender, uint id) {
  if (auto it = posted_.find(id); it != posted_.end() && it->second.server == sender) posted_.erase(it);
}

}  // namespace korvessan
