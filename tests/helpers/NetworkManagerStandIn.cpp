// A stand-in for NetworkManager on the system bus (DBUS_SYSTEM_BUS_ADDRESS):
// it owns "org.freedesktop.NetworkManager", answers the State, Connectivity
// and primary-connection properties, and each line on standard input ("20",
// "70") sets a new State, told with PropertiesChanged and StateChanged and
// told again every quarter second, so a listener that subscribes late still
// hears it once (a repeat changes nothing for one that heard it); a line
// "quietly 70" sets it without a word and stops the repeats, as a missed
// signal leaves it; a line "falsely 70" tells that state in both signals
// but keeps the State it answers, and stops the repeats, as a wrong word
// would. "ready" on standard output once the name is taken.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <iostream>
#include <string>

namespace {

const QString path = QStringLiteral("/org/freedesktop/NetworkManager");
const QString interfaceName = QStringLiteral("org.freedesktop.NetworkManager");

class Manager : public QObject {
  Q_OBJECT
public:
  uint state = 70;
};

class ManagerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
  Q_PROPERTY(uint State READ state)
  Q_PROPERTY(uint Connectivity READ connectivity)
  Q_PROPERTY(QDBusObjectPath PrimaryConnection READ primaryConnection)
  Q_PROPERTY(QString PrimaryConnectionType READ primaryConnectionType)
  Q_PROPERTY(uint Metered READ metered)
public:
  explicit ManagerAdaptor(Manager* manager) : QDBusAbstractAdaptor(manager), manager_(manager) {}
  uint state() const { return manager_->state; }
  // NM_CONNECTIVITY_FULL while connected globally, else NONE.
  uint connectivity() const { return manager_->state == 70 ? 4 : 1; }
  QDBusObjectPath primaryConnection() const { return QDBusObjectPath("/"); }
  QString primaryConnectionType() const { return manager_->state >= 50 ? QStringLiteral("802-3-ethernet") : QString(); }
  uint metered() const { return 4; }

Q_SIGNALS:
  void StateChanged(uint state);

public:
  void set(uint state) {
    manager_->state = state;
    tell(state);
  }
  void tell(uint state) {
    QDBusMessage changed = QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    changed << interfaceName
            << QVariantMap{{"State", state},
                           {"Connectivity", state == 70 ? 4u : 1u},
                           {"PrimaryConnectionType", state >= 50 ? QStringLiteral("802-3-ethernet") : QString()}}
            << QStringList{};
    QDBusConnection::systemBus().send(changed);
    Q_EMIT StateChanged(state);
  }

private:
  Manager* manager_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Manager manager;
  auto* adaptor = new ManagerAdaptor(&manager);
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.registerObject(path, &manager) || !bus.registerService(interfaceName)) {
    std::cerr << "network_manager_stand_in: the system bus refused NetworkManager's name\n";
    return 1;
  }
  QTimer repeat;
  repeat.setInterval(250);
  QObject::connect(&repeat, &QTimer::timeout, [&] { adaptor->set(manager.state); });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[64];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return QCoreApplication::quit();
    pending.append(buffer, size_t(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("quietly ", 0) == 0) {
        repeat.stop();
        manager.state = uint(std::stoul(line.substr(8)));
      } else if (line.rfind("falsely ", 0) == 0) {
        repeat.stop();
        adaptor->tell(uint(std::stoul(line.substr(8))));
      } else {
        adaptor->set(uint(std::stoul(line)));
        repeat.start();
      }
      std::cout << "state " << manager.state << std::endl;
    }
  });
  std::cout << "ready" << std::endl;
  return application.exec();
}

#include "NetworkManagerStandIn.moc"
