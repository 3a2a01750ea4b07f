#pragma once

// Our own small updater: with a feed set, it reads the feed at launch and
// then once a day (the time of the last check kept in the interface's
// preferences) and, when it offers a newer version, tells the director with
// its notes and its page. It never downloads or runs anything; installing stays with the
// package manager. Snapshot and probe runs, tests and an empty feed get no
// updater at all.

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class PlatformServices;

class AppUpdates : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
public:
  struct Feed {
    std::string version;
    std::string notes;
    std::string page;
  };
  enum class Outcome { none, newer, current, failed };

  // The interface preference "updateFeed", else the build's default.
  static std::string configuredFeed();
  // An argument starting "--snapshot" or ending "-probe", an empty feed or a
  // test run: no updater.
  static bool wantsUpdater(const std::string& feed, const std::vector<std::string>& arguments, bool testing);
  // https anywhere, or http to 127.0.0.1 only.
  static bool feedAllowed(const std::string& url);
  // {"version", "notes", "page"}; throws KorvessanError "invalid_update_feed".
  static Feed parseFeed(const std::string& body);
  // Dotted numbers compared part by part; a missing part counts as 0.
  static bool isNewer(const std::string& offered, const std::string& running);

  AppUpdates(std::string feed, const std::vector<std::string>& arguments, bool testing, std::string running,
             PlatformServices* platform, QObject* parent = nullptr);
  ~AppUpdates() override;

  // The process's one instance, made at launch with the real settings.
  static AppUpdates& shared(const std::vector<std::string>& arguments = {}, PlatformServices* platform = nullptr);

  bool hasController() const { return controller_; }
  bool canCheck() const { return canCheck_; }
  // The preference "checksForUpdates", true unless turned off.
  static bool automaticallyChecks();
  static void setAutomaticallyChecks(bool on);

  // Reads the feed off the main thread; `manual` also tells when there is
  // nothing newer or the feed can't be read.
  void checkNow(bool manual = true);
  // An automatic check when automatic checks are on and the last check, of
  // either kind, is a day old or more (or never was, or lies ahead of the
  // clock). Runs at creation and then every hour.
  void checkIfDue();
  // When the feed was last asked, as the preference "lastUpdateCheck" keeps
  // it (seconds since 1970); none before the first check.
  static std::optional<double> lastCheck();
  static constexpr double checkEverySeconds = 24 * 60 * 60;
  Outcome lastOutcome() const { return lastOutcome_; }

Q_SIGNALS:
  void canCheckChanged();
  void checked(int outcome);

private:
  void setCanCheck(bool value);
  void finish(std::optional<Feed> feed, std::string error, bool manual);

  std::string feed_;
  std::string running_;
  PlatformServices* platform_;
  bool controller_ = false;
  bool canCheck_ = false;
  Outcome lastOutcome_ = Outcome::none;
  QTimer dueCheck_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvessan
