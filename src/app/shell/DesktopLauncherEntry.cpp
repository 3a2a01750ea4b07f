#include "app/shell/DesktopLauncherEntry.hpp"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

#include <cstdint>

namespace korvessan {

namespace {
const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
}  // namespace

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
  QDBusMessage update = QDBusMessage::createSignal(objectPath(), interfaceName, QStringLiteral("Update"));
  const QVariantMap properties{{QStringLiteral("count"), QVariant::fromValue<qint64>(count > 0 ? count : 0)},
                               {QStringLiteral("count-visible"), count > 0}};
  update << applicationURI() << properties;
  bus_.send(update);
}

}  // namespace korvessan
