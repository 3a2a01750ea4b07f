#pragma once

// The application's one connection to the desktop's session bus: the screen
// saver, the launcher's count, notifications and the file manager all go
// through it. Whoever connects to a bus that takes connections and never
// answers (a stopped or wedged dbus-daemon), or answers with what never
// ends, is held for as long as it stays so, and Qt's bus library with them:
// the application's bus is Qt's own connection to the session, the one its
// screen reader bridge uses, made and tried on a thread of its own before
// the window is built and taken only once it answered (`decideSession`).
// Calls go out without waiting and each is answered exactly once, by the
// bus or by its own limit; a bus that doesn't answer costs what was asked of
// it, said once in the log, never the window.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

// One signal listened for on the bus: what Qt's bus library hands a slot,
// handed on while its context lives.
class DesktopBusHearing : public QObject {
  Q_OBJECT
public:
  DesktopBusHearing(QObject* parent, QObject* context, std::function<void(const QDBusMessage&)> heard)
      : QObject(parent), context_(context), guarded_(context != nullptr), heard_(std::move(heard)) {}

  // Its context went: nothing will be heard any more.
  bool orphaned() const { return guarded_ && !context_; }

public Q_SLOTS:
  void heard(const QDBusMessage& message) {
    if (heard_ && (!guarded_ || context_)) heard_(message);
  }

private:
  QPointer<QObject> context_;
  bool guarded_;
  std::function<void(const QDBusMessage&)> heard_;
};

class DesktopBus : public QObject {
  Q_OBJECT
public:
  enum class State {
    // Greeted, not answered yet: calls wait for it, each within its limit.
    connecting,
    // It took the connection and has said nothing for longer than it may:
    // calls fail at once, and a late answer still connects.
    silent,
    connected,
    // Nothing there, or no address at all.
    absent
  };

  // The bus at `address`; the session's of the moment when empty, followed
  // as the environment names another.
  explicit DesktopBus(QString address = {}, QObject* parent = nullptr);
  ~DesktopBus() override;
  DesktopBus(const DesktopBus&) = delete;
  DesktopBus& operator=(const DesktopBus&) = delete;

  // The application's, on the main thread: the session's bus.
  static DesktopBus& shared();
  // DBUS_SESSION_BUS_ADDRESS, else the runtime folder's "bus" when there is
  // one; empty when neither.
  static QString sessionAddress();

  State state() const { return state_; }
  const QString& address() const { return address_; }
  // How long a greeted bus may keep still before it counts as silent.
  void setPatience(std::chrono::milliseconds patience);

  using Answer = std::function<void(const QDBusMessage& reply)>;
  // Sends the call; `answered` runs once, on this object's thread, with the
  // reply, or with an error reply when there is no bus or `limit` passes
  // first. Nothing runs once `context` has gone.
  void call(const QDBusMessage& message, std::chrono::milliseconds limit, QObject* context, Answer answered);
  // The same, waited for with the window drawing (user input waits), at
  // most `limit`.
  QDBusMessage ask(const QDBusMessage& message, std::chrono::milliseconds limit);
  // A signal of ours: the latest few are kept until the bus answers, however
  // late; dropped when there is no bus.
  void send(const QDBusMessage& signal);
  // `heard` runs on this object's thread for every such signal the bus
  // brings, from whichever sender, from its first answer on, while `context`
  // lives. Qt's library would ask the bus who owns a service named here, on
  // its own thread while holding the connection (a bus that stops then holds
  // every call after it, and one that has gone ends the process): the sender
  // is the listener's to check, as `QDBusMessage::service()`.
  void listen(const QString& path, const QString& interface, const QString& name, QObject* context,
              std::function<void(const QDBusMessage&)> heard);
  // Turns the loop until every call under way is answered, at most `limit`:
  // what a process about to end still owes the desktop (a hold to give back).
  void finish(std::chrono::milliseconds limit);
  int callsUnderWay() const { return int(calls_.size()); }

  // The application's, first thing in the run: whether the session's bus
  // answers is decided once, on a thread of its own, from Qt's own
  // connection to it (the one its screen reader bridge and this bus use),
  // which has `limit` to connect and answer the bridge's first question.
  // Past it, every connection of the process to that bus is shut, so
  // whoever waits on one (Qt's library, a bridge) is let go at once.
  static void decideSession(std::chrono::milliseconds limit);
  // On the main thread, before the window is built: waits for that verdict
  // (on the deciding thread, never on a connection; at most a little past
  // its limit) and, when the bus didn't answer, keeps Qt's bridges, the
  // keyring and the programs started from it: no session bus for the run,
  // said once. Answers whether it answered.
  static bool settleSession();

Q_SIGNALS:
  void stateChanged();

private:
  struct Link;
  struct Call;
  struct Hook;

  void follow();
  void open();
  // Takes the run's decision about the session's bus.
  void decided(bool answered);
  void setState(State state);
  void connected(std::uint64_t generation, QDBusConnection connection);
  void failed(std::uint64_t generation, const std::string& why);
  void keptStill(std::uint64_t generation);
  void start(std::uint64_t id);
  void complete(std::uint64_t id, const QDBusMessage& reply);
  void subscribe(const std::shared_ptr<Hook>& hook);
  void sayOnce(const std::string& what);
  // Turns this thread's events, user input held back, until `done` or `limit`.
  static void turnUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  QString connectionName() const;

  std::shared_ptr<Link> link_;
  QString address_;
  bool follows_ = false;
  // The session's as decided once for the run; its connection is Qt's own.
  bool decides_ = false;
  State state_ = State::connecting;
  std::uint64_t generation_ = 0;
  std::chrono::milliseconds patience_{5000};
  std::chrono::steady_clock::time_point greetedAt_;
  QDBusConnection connection_{QString()};
  std::map<std::uint64_t, std::unique_ptr<Call>> calls_;
  std::uint64_t nextCall_ = 0;
  std::vector<QDBusMessage> unsent_;
  std::vector<std::shared_ptr<Hook>> hooks_;
  std::set<std::string> said_;
};

}  // namespace korvessan
