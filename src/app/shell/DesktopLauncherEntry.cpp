#include "app/shell/DesktopLauncherEntry.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

#include <cstdint>
#include <utility>

namespace korvessan {

namespace {
const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
}  // namespace

DesktopLauncherEntry::DesktopLauncherEntry(QString address)
    : address_(std::move(address)), connection_(QStringLiteral("korvessan-launcher-%1").arg(quintptr(this), 0, 16)) {}

DesktopLauncherEntry::~DesktopLauncherEntry() {
  if (connected_) QDBusConnection::disconnectFromBus(connection_);
}

QString DesktopLauncherEntry::applicationURI() {
  QString id = QGuiApplication::desktopFileName();
  if (id.isEmpty()) id = QString::fromLatin1(desktopID);
  return QStringLiteral("application://") + id + QStringLiteral(".desktop");
}

QString DesktopLauncherEntry::objectPath() {
  // Launchers read the application from the signal's first argument; the
  // path only has to be the application's, and stay the same while it runs.
  std::uint32_t hash = 5381;
  for (const char c : applicationURI().toUtf8()) hash = hash * 33 + std::uint8_t(c);
  return QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(hash);
}

void DesktopLauncherEntry::show(int count) {
  // The bus is reached when the first count is sent: what the environment
  // names then is the session's.
  if (!connected_) {
    connected_ = true;
    const QDBusConnection made = address_.isEmpty()
                                     ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_)
                                     : QDBusConnection::connectToBus(address_, connection_);
    if (!made.isConnected()) KorvessanLog::info("No session bus: the launcher shows no count.", "app");
  }
  QDBusConnection bus(connection_);
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(objectPath(), interfaceName, QStringLiteral("Update"));
  const QVariantMap properties{{QStringLiteral("count"), QVariant::fromValue<qint64>(count > 0 ? count : 0)},
                               {QStringLiteral("count-visible"), count > 0}};
  update << applicationURI() << properties;
  if (!bus.send(update))
    KorvessanLog::warning("The launcher’s count wasn’t sent: " + bus.lastError().message().toStdString(), "app");
}

}  // namespace korvessan
