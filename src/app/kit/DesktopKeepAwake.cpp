#include "app/kit/DesktopKeepAwake.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace korvessan {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// The name the screen saver lists as holding it off.
const QString kApplication = QStringLiteral("Korvessan");

}  // namespace

DesktopKeepAwake::DesktopKeepAwake(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

DesktopKeepAwake::~DesktopKeepAwake() {
  release();
}

DesktopKeepAwake::Holder DesktopKeepAwake::holder() const {
  if (cookie_) return Holder::screenSaver;
  if (idle_) return Holder::idleInhibitor;
  if (asked_) return Holder::asking;
  return Holder::none;
}

void DesktopKeepAwake::set(bool on) {
  if (on == wanted_) return;
  wanted_ = on;
  if (!on) {
    unInhibit(false);
    if (idle_) {
      idle_.reset();
      Q_EMIT holderChanged();
    }
    // An Inhibit still unanswered is undone when its answer comes.
    return;
  }
  if (asked_ || cookie_ || idle_) return;
  if (!bus_.isConnected()) {
    holdIdle();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  call << kApplication << reason_;
  // Bounded, since a release waits for it: a screen saver this slow is taken for none.
  asked_ = new QDBusPendingCallWatcher(bus_.asyncCall(call, 10'000), this);
  connect(asked_, &QDBusPendingCallWatcher::finished, this, &DesktopKeepAwake::inhibited);
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::inhibited(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  asked_ = nullptr;
  QDBusPendingReply<uint> reply = *call;
  if (reply.isError()) {
    if (wanted_) {
      KorvessanLog::info("No screen saver answered (" + reply.error().name().toStdString() +
                             "); playback keeps the machine awake through logind.",
                         "app");
      holdIdle();
    } else {
      Q_EMIT holderChanged();
    }
    return;
  }
  cookie_ = reply.value();
  // Stopped while the screen saver was still answering: give it back at once.
  if (!wanted_) unInhibit(false);
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::holdIdle() {
  idle_.emplace(reason_.toStdString());
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::unInhibit(bool wait) {
  if (!cookie_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << *cookie_;
  cookie_.reset();
  if (wait)
    bus_.call(call, QDBus::Block, 2000);
  else
    bus_.asyncCall(call);
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::release() {
  wanted_ = false;
  // A process ending before the answer came would leave the hold behind it.
  if (asked_) {
    // The call's own wait: the watcher's would answer through `inhibited`,
    // whose release is sent without waiting.
    asked_->QDBusPendingCall::waitForFinished();
    QDBusPendingReply<uint> reply = *asked_;
    if (!reply.isError()) cookie_ = reply.value();
    delete asked_;
    asked_ = nullptr;
  }
  unInhibit(true);
  idle_.reset();
}

}  // namespace korvessan
