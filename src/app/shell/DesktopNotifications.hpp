#pragma once

// Notifications through the desktop's notification server on the session
// bus. Clicking one hands back the film and room it was posted with.

#include "app/kit/DesktopBus.hpp"
#include "app/models/PlatformServices.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

namespace korvessan {

class DesktopNotifications : public QObject {
  Q_OBJECT
public:
  // On `bus`, which outlives it.
  explicit DesktopNotifications(DesktopBus& bus = DesktopBus::shared(), QObject* parent = nullptr);

  // Sent without waiting; a server that doesn't answer within its limit is
  // logged.
  void post(const NotificationRequest& request);

  // Asks the server who it is; `answered` runs once it answered or failed.
  void askServer(std::function<void()> answered);

  // Servers that read markup in bodies get the body's text, never markup.
  static QString escapedBody(const std::string& body);

Q_SIGNALS:
  // The director clicked a notification: its "film" and "room" hints.
  void activated(const std::string& film, const std::string& room);

private:
  void onActionInvoked(const QString& sender, uint id, const QString& action);
  void onClosed(const QString& sender, uint id);

  // A notification shown: the server that showed it (its name on the bus)
  // and the hints it was posted with.
  struct Posted {
    QString server;
    std::map<std::string, std::string> hints;
  };
  DesktopBus& bus_;
  std::map<uint, Posted> posted_;
};

}  // namespace korvessan
