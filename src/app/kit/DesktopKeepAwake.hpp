#pragma once

// Keeps the screen from blanking while a cut plays: the desktop's screen
// saver is asked to hold off ("org.freedesktop.ScreenSaver" on the session
// bus); where none answers, logind's idle inhibitor holds instead. One hold
// at most, however often it is asked for; ended by `set(false)`, and at the
// latest when the object goes.

#include "editor/runner/IdleInhibitor.hpp"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace korvessan {

class DesktopKeepAwake : public QObject {
  Q_OBJECT
public:
  enum class Holder { none, asking, screenSaver, idleInhibitor };

  // `bus`: where the screen saver is looked for.
  explicit DesktopKeepAwake(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  // Releases, sending the release before it returns.
  ~DesktopKeepAwake() override;

  void set(bool on);
  bool isOn() const { return wanted_; }
  Holder holder() const;
  // Ends the hold now and waits briefly for the screen saver to hear it, for
  // a process about to end.
  void release();

  static inline const QString reason = QStringLiteral("Playing a cut");
  // What the hold says it is for; the next hold asked for says it.
  void setReason(const QString& why) { reason_ = why; }

Q_SIGNALS:
  // The hold began, changed hands or ended.
  void holderChanged();

private:
  void inhibited(QDBusPendingCallWatcher* call);
  void holdIdle();
  void unInhibit(bool wait);

  QDBusConnection bus_;
  QString reason_ = reason;
  bool wanted_ = false;
  // The Inhibit not yet answered, while the hold is asked for; a release
  // that comes first waits for its answer.
  QDBusPendingCallWatcher* asked_ = nullptr;
  std::optional<uint> cookie_;
  std::optional<IdleInhibitor::Activity> idle_;
};

}  // namespace korvessan
