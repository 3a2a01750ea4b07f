#include "app/rooms/system/NetworkMonitor.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QNetworkInformation>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <functional>
#include <sstream>
#include <vector>

namespace korvessan {

NetworkMonitor::NetworkMonitor(Sources sources, std::shared_ptr<ShellClock> clock, Now now, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), clock_(std::move(clock)), now_(std::move(now)) {
  start();
}

NetworkMonitor::~NetworkMonitor() = default;

NetworkMonitor& NetworkMonitor::shared() {
  static NetworkMonitor* monitor = new NetworkMonitor(
      systemNetworkSource, ShellClock::system(), [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; });
  return *monitor;
}

void NetworkMonitor::start() {
  auto generation = std::make_shared<int>(0);
  generation_ = generation;
  source_ = sources_ ? sources_() : nullptr;
  if (!source_) return;
  QPointer<NetworkMonitor> self(this);
  std::weak_ptr<int> mine = generation;
  source_->start([self, mine](bool online) {
    if (!self || mine.expired()) return;
    self->update(online);
  });
}

void NetworkMonitor::update(bool online) {
  const bool was = online_;
  const auto lastBefore = lastConnected_;
  const bool reconnectingBefore = reconnecting_;
  if (online_ && !online) lastConnected_ = now_();
  online_ = online;
  if (online) lastConnected_.reset();
  reconnecting_ = false;
  if (was != online_ || lastBefore != lastConnected_ || reconnectingBefore != reconnecting_) Q_EMIT changed();
}

void NetworkMonitor::retry() {
  const bool before = reconnecting_;
  reconnecting_ = true;
  if (!before) Q_EMIT changed();
  source_.reset();
  generation_.reset();
  start();
  clock_->after(2, this, [this] {
    if (!reconnecting_) return;
    reconnecting_ = false;
    Q_EMIT changed();
  });
}

namespace {

// Calls back on NetworkManager's own StateChanged signal; QtDBus hears it
// only from the name's owner.
class StateChangedNudge : public QObject {
  Q_OBJECT
public:
  explicit StateChangedNudge(std::function<void()> heard) : heard_(std::move(heard)) {}
public Q_SLOTS:
  void stateChanged() { heard_(); }

private:
  std::function<void()> heard_;
};

const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");
const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");

class QtNetworkSource : public NetworkSource {
public:
  ~QtNetworkSource() override {
    QObject::disconnect(link_);
    if (nudge_)
      QDBusConnection::systemBus().disconnect(nmService, nmPath, nmService, QStringLiteral("StateChanged"),
                                              nudge_.get(), SLOT(stateChanged()));
  }
  // Starts on NetworkManager's answer; false when it is not on the bus.
  bool startOn(Report report) {
    if (!QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"))) return false;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || info->backendName() != QStringLiteral("networkmanager")) return false;
    report_ = std::move(report);
    info_ = info;
    // A change Qt tells of, or NetworkManager's own signal, only says to ask
    // NetworkManager afresh: Qt's reading has been seen to go back to online
    // while NetworkManager said disconnected over and over, and an answer
    // to an earlier question can reach us after Qt's news of a later state.
    link_ = QObject::connect(info, &QNetworkInformation::reachabilityChanged, &context_, [this] { ask(); });
    nudge_ = std::make_unique<StateChangedNudge>([this] { ask(); });
    QDBusConnection::systemBus().connect(nmService, nmPath, nmService, QStringLiteral("StateChanged"), nudge_.get(),
                                         SLOT(stateChanged()));
    ask();
    return true;
  }
  void start(Report report) override { startOn(std::move(report)); }

private:
  void ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        nmService, nmPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << nmService << QStringLiteral("State");
    const quint64 question = ++asked_;
    auto* asked = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get, 5000), &context_);
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, &context_, [this, asked, question] {
      asked->deleteLater();
      // NetworkManager answers in the order it is asked: an answer to an
      // older question than one already taken is old news.
      if (question <= answered_) return;
      answered_ = question;
      QDBusPendingReply<QDBusVariant> reply = *asked;
      bool read = false;
      const uint state = reply.isError() ? 0 : reply.value().variant().toUInt(&read);
      if (!read) {
        // Without an answer, Qt's reading is taken.
        if (info_ && info_->reachability() != QNetworkInformation::Reachability::Unknown)
          report_(info_->reachability() != QNetworkInformation::Reachability::Disconnected);
        return;
      }
      // NM_STATE_UNKNOWN says nothing; from NM_STATE_CONNECTED_LOCAL up, a network is usable.
      if (state != 0) report_(state >= 50);
    });
  }

  Report report_;
  QPointer<QNetworkInformation> info_;
  QMetaObject::Connection link_;
  std::unique_ptr<StateChangedNudge> nudge_;
  quint64 asked_ = 0;
  quint64 answered_ = 0;
  // Holds the pending questions: they go, unanswered, with the source.
  QObject context_;
};

std::string wholeFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  ::close(fd);
  return text;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

unsigned long hex(const std::string& text) {
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size() ? value : ~0ul;
}

// Watches the kernel's routes: a route netlink socket says something
// changed, and the route tables are read whole each time.
class RouteNetworkSource : public NetworkSource {
public:
  ~RouteNetworkSource() override {
    notifier_.reset();
    if (socket_ >= 0) ::close(socket_);
  }
  void start(Report report) override {
    report_ = std::move(report);
    socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (socket_ >= 0) {
      sockaddr_nl address{};
      address.nl_family = AF_NETLINK;
      address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
      if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
          char buffer[8192];
          while (::recv(socket_, buffer, sizeof buffer, 0) > 0) {
          }
          tell();
        });
      } else {
        ::close(socket_);
        socket_ = -1;
      }
    }
    // The routes as they are now are the first report, after the caller's turn.
    QTimer::singleShot(0, &context_, [this] { tell(); });
  }

private:
  void tell() {
    if (report_) report_(defaultRouteIn(wholeFile("/proc/net/route"), wholeFile("/proc/net/ipv6_route")));
  }

  Report report_;
  int socket_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QObject context_;
};

class SystemNetworkSource : public NetworkSource {
public:
  void start(Report report) override {
    auto manager = std::make_unique<QtNetworkSource>();
    if (manager->startOn(report)) {
      chosen_ = std::move(manager);
      return;
    }
    chosen_ = std::make_unique<RouteNetworkSource>();
    chosen_->start(std::move(report));
  }

private:
  std::unique_ptr<NetworkSource> chosen_;
};

}  // namespace

bool defaultRouteIn(const std::string& ipv4Routes, const std::string& ipv6Routes) {
  constexpr unsigned long up = 0x0001, reject = 0x0200;
  std::istringstream four(ipv4Routes);
  std::string line;
  std::getline(four, line);  // the heading
  while (std::getline(four, line)) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    auto f = fields(line);
    if (f.size() < 8 || f[0] == "lo") continue;
    const unsigned long flags = hex(f[3]);
    if (hex(f[1]) == 0 && hex(f[7]) == 0 && flags != ~0ul && (flags & up) && !(flags & reject)) return true;
  }
  std::istringstream six(ipv6Routes);
  while (std::getline(six, line)) {
    // Destination, its prefix length, source, its length, next hop, metric,
    // references, use, flags, device.
    auto f = fields(line);
    if (f.size() < 10 || f[9] == "lo") continue;
    const unsigned long flags = hex(f[8]);
    if (f[0] == std::string(32, '0') && hex(f[1]) == 0 && flags != ~0ul && (flags & up) && !(flags & reject))
      return true;
  }
  return false;
}

std::unique_ptr<NetworkSource> routeNetworkSource() {
  return std::make_unique<RouteNetworkSource>();
}

std::unique_ptr<NetworkSource> systemNetworkSource() {
  return std::make_unique<SystemNetworkSource>();
}

}  // namespace korvessan

#include "NetworkMonitor.moc"
