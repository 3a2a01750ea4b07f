#include "app/kit/FileReveal.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

namespace korvessan {

bool revealInFileManager(const std::vector<std::string>& uris) {
  // A connection of its own for the one call, to the session bus of now.
  const QString name = QStringLiteral("korvessan-file-manager");
  bool shown = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (bus.isConnected()) {
      QStringList list;
      for (const std::string& uri : uris) list << QString::fromStdString(uri);
      QDBusMessage call = QDBusMessage::createMethodCall(
          "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
      call << list << QString();
      // The window keeps drawing (and a file manager in this process can answer) while it waits.
      shown = bus.call(call, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
    }
  }
  QDBusConnection::disconnectFromBus(name);
  return shown;
}

}  // namespace korvessan
