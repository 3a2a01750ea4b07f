#include "app/rooms/system/NetworkMonitor.hpp"

#include <QDateTime>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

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

class QtNetworkSource : public NetworkSource {
public:
  ~QtNetworkSource() override { QObject::disconnect(link_); }
  void start(Report report) override {
    // NetworkManager's own answer first; GLib's monitor where it isn't running.
    static const bool loaded = QNetworkInformation::load(QStringLiteral("networkmanager")) ||
                               QNetworkInformation::load(QNetworkInformation::Feature::Reachability);
    if (!loaded) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    auto tell = [report](QNetworkInformation::Reachability reachability) {
      if (reachability == QNetworkInformation::Reachability::Unknown) return;
      report(reachability != QNetworkInformation::Reachability::Disconnected);
    };
    link_ = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, tell);
    // The current reachability is the first report, after the caller's turn.
    QPointer<QNetworkInformation> held(info);
    QTimer::singleShot(0, info, [held, tell] {
      if (held) tell(held->reachability());
    });
  }

private:
  QMetaObject::Connection link_;
};

}  // namespace

std::unique_ptr<NetworkSource> systemNetworkSource() {
  return std::make_unique<QtNetworkSource>();
}

}  // namespace korvessan
