// A stand-in for the desktop's screen saver on the session bus: it answers
// "org.freedesktop.ScreenSaver" Inhibit and UnInhibit and writes one line per
// call to the file given as its argument, then "ready" with its process id
// and bus address once the name is taken.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QTextStream>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace {

class ScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
  explicit ScreenSaver(const QString& log) : log_(log) {}

  void write(const QString& line) {
    QFile file(log_);
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream(&file) << line << "\n";
  }

public Q_SLOTS:
  uint Inhibit(const QString& application, const QString& reason) {
    const uint cookie = next_++;
    write(QStringLiteral("Inhibit\t%1\t%2\t%3").arg(application, reason).arg(cookie));
    return cookie;
  }
  void UnInhibit(uint cookie) { write(QStringLiteral("UnInhibit\t%1").arg(cookie)); }

private:
  QString log_;
  uint next_ = 41;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: screen_saver_stand_in <log file>\n";
    return 2;
  }
  ScreenSaver saver(QString::fromLocal8Bit(argv[1]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() ||
      !bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.ScreenSaver")) {
    std::cerr << "screen_saver_stand_in: the session bus refused the screen saver's name\n";
    return 1;
  }
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  saver.write(QStringLiteral("ready\t%1\t%2").arg(::getpid()).arg(QString::fromLocal8Bit(address ? address : "")));
  // SIGTERM ends it, and the bus it runs under ends with it.
  return application.exec();
}

#include "ScreenSaverStandIn.moc"
