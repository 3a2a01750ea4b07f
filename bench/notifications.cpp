// One notification to a notification server on a private session bus: the
// application's `post` (a question away from the cut room) beside
// `notify-send` handing the same notification to the same server. Each
// counts until the server has it.

#include "BenchPrograms.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "app/shell/DesktopNotifications.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <QVariantMap>

#include <signal.h>
#include <atomic>
#include <cstdio>
#include <cstring>

using namespace korvessan;

namespace {

// Answers on a thread of its own, so notify-send is answered while the
// benchmark's thread waits for it.
class Server : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
  // Raised on the server's thread and read on the benchmark's, hence atomic.
  std::atomic<uint> shown{0};

public Q_SLOTS:
  uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
              const QVariantMap&, int) {
    // The new count serves as the notification's id, so the first is 1; the protocol doesn't allow
    // 0.
    return ++shown;
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
  // Qt sends the returned string first and then the three reference parameters as further reply
  // values.
  QString GetServerInformation(QString& vendor, QString& version, QString& spec) {
    vendor = QStringLiteral("bench");
    version = QStringLiteral("1");
    spec = QStringLiteral("1.2");
    return QStringLiteral("bench");
  }

Q_SIGNALS:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);
};

// The bus address has to be in the environment before anything in this process asks for the
// session bus, as Qt opens that connection once and keeps it.
struct Bus {
  FILE* daemon = nullptr;
  pid_t pid = 0;
  std::string address;
  QThread thread;
  Server* server = nullptr;

  Bus() {
    // exec puts the daemon in the place of popen's shell, and --nofork keeps it there, so pclose
    // waits for the daemon itself.
    daemon = ::popen("exec dbus-daemon --session --nofork --print-address=1 --print-pid=1", "r");
    char line[512] = {};
    // The daemon prints its address on the first line and its pid on the second; the address loses
    // its newline here.
    if (daemon && std::fgets(line, sizeof line, daemon)) address = std::string(line, std::strlen(line) - 1);
    if (daemon && std::fgets(line, sizeof line, daemon)) pid = pid_t(std::atol(line));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    server = new Server;
    server->moveToThread(&thread);
    thread.start();
    // The call blocks until the server's thread has registered name and object, so the first
    // notification finds a receiver. That thread must already be running its event loop, or this
    // would wait forever.
    QMetaObject::invokeMethod(
        server,
        [this] {
          auto bus = QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("server"));
          bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
          bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        },
        Qt::BlockingQueuedConnection);
  }
  ~Bus() {
    // The server is deleted on the thread it lives on, which needs the event loop still running;
    // only then is the thread stopped. The daemon is ended before pclose, which waits for it.
    QMetaObject::invokeMethod(
        server, [this] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    if (pid > 0) ::kill(pid, SIGTERM);
    if (daemon) ::pclose(daemon);
  }
};

Bus& bus() {
  static Bus b;
  return b;
}

// Keeps this thread's events going while it polls, and returns only once the count is reached.
void waitFor(uint count) {
  while (bus().server->shown.load() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_Post(benchmark::State& state) {
  // Comes first, so the private bus is up before the notifier is made.
  auto& b = bus();
  DesktopNotifications notifications;
  SystemNotifications::reset();
  // The desktop without a film window: the event goes to the server.
  SystemNotifications::Desktop desktop;
  desktop.mainWindowFocused = [] { return false; };
  // Holds a reference to the local notifier, so this hook must not be called after the function
  // returns.
  desktop.notify = [&](const NotificationRequest& r) { notifications.post(r); };
  SystemNotifications::setDesktop(std::move(desktop));
  for (auto _ : state) {
    // Read before sending: if 7 were shown, the wait is for 8.
    const uint before = b.server->shown.load();
    SystemNotifications::post("The editor has a question", "Which take of the harbour?", "notifyQuestion", nullptr);
    waitFor(before + 1);
  }
  SystemNotifications::reset();
}
BENCHMARK(BM_Post)->Unit(benchmark::kMillisecond);

void BM_NotifySend(benchmark::State& state) {
  auto& b = bus();
  for (auto _ : state) {
    const uint before = b.server->shown.load();
    // A failed send would leave the wait below without an end, so the benchmark stops here.
    if (bench::runQuietly({"notify-send", "-a", "Korvessan", "-h", "string:sound-name:message-new-instant",
                           "The editor has a question", "Which take of the harbour?"}) != 0) {
      state.SkipWithError("notify-send failed");
      return;
    }
    waitFor(before + 1);
  }
}
BENCHMARK(BM_NotifySend)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "notifications.moc"
