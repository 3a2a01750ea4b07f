#pragma once

// Whether this computer can reach a network, for the offline banner: online,
// the moment it last went away, and whether a retry is under way. The state
// machine is plain C++; the reports come from a source. In the application
// that is NetworkManager while it is on the system bus: its State asked
// afresh at the start and whenever Qt's network information or its own
// StateChanged tells of a change (CONNECTED_LOCAL and up is online, UNKNOWN
// says nothing; Qt's reading only when no answer comes), else the kernel's own
// routes: online while some interface other than loopback carries a default
// route, read again on every change the kernel tells of. GLib's monitor is
// not used: it never told Qt of a route that came back.

#include "app/kit/ShellClock.hpp"

#include <QObject>

#include <string>

#include <functional>
#include <memory>
#include <optional>

namespace korvessan {

// One watch of the network: reports whether it is usable, first as soon as
// it starts, then on every change; nothing while it cannot tell.
class NetworkSource {
public:
  using Report = std::function<void(bool online)>;
  virtual ~NetworkSource() = default;
  virtual void start(Report report) = 0;
};

class NetworkMonitor : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool online READ online NOTIFY changed)
  Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY changed)
  Q_PROPERTY(bool hasLastConnected READ hasLastConnected NOTIFY changed)
  // Seconds since 1970; 0 while online.
  Q_PROPERTY(double lastConnected READ lastConnectedValue NOTIFY changed)
public:
  using Sources = std::function<std::unique_ptr<NetworkSource>()>;
  using Now = std::function<double()>;

  NetworkMonitor(Sources sources, std::shared_ptr<ShellClock> clock, Now now, QObject* parent = nullptr);
  ~NetworkMonitor() override;

  // The one monitor of the process, on the system's source.
  static NetworkMonitor& shared();

  bool online() const { return online_; }
  const std::optional<double>& lastConnected() const { return lastConnected_; }
  bool hasLastConnected() const { return lastConnected_.has_value(); }
  double lastConnectedValue() const { return lastConnected_.value_or(0); }
  bool reconnecting() const { return reconnecting_; }

  // Reads the network afresh; "Reconnecting…" lasts until the new watch
  // reports or two seconds pass.
  Q_INVOKABLE void retry();
  void update(bool online);

Q_SIGNALS:
  void changed();

private:
  void start();

  Sources sources_;
  std::shared_ptr<ShellClock> clock_;
  Now now_;
  std::unique_ptr<NetworkSource> source_;
  // Tells reports of a replaced source from the current one's.
  std::shared_ptr<int> generation_;
  bool online_ = true;
  std::optional<double> lastConnected_;
  bool reconnecting_ = false;
};

// The application's source: NetworkManager when it is on the bus as the
// source starts, else the kernel's routes.
std::unique_ptr<NetworkSource> systemNetworkSource();
// The kernel's routes alone, watched over a route netlink socket.
std::unique_ptr<NetworkSource> routeNetworkSource();
// Whether /proc/net/route and /proc/net/ipv6_route, as given, hold a usable
// default route on an interface other than loopback.
bool defaultRouteIn(const std::string& ipv4Routes, const std::string& ipv6Routes);

}  // namespace korvessan
