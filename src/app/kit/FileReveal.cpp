#include "app/kit/FileReveal.hpp"

#include "app/kit/DesktopBus.hpp"

#include <QDBusMessage>
#include <QStringList>

namespace korvessan {

bool revealInFileManager(const std::vector<std::string>& uris) {
  QStringList list;
  for (const std::string& uri : uris) list << QString::fromStdString(uri);
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << list << QString();
  // The window keeps drawing (and a file manager in this process can answer) while it waits.
  return DesktopBus::shared().ask(call, std::chrono::seconds(5)).type() == QDBusMessage::ReplyMessage;
}

}  // namespace korvessan
