#include "app/kit/DesktopKeepAwake.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QDBusMessage>

namespace korvessan {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// The name the screen saver lists as holding it off.
const QString kApplication = QStringLiteral("Korvessan");

// A release the screen saver is still to hear is waited for this long at the most.
constexpr std::chrono::milliseconds keepAwakeReleaseLimit{2000};

}  // namespace

DesktopKeepAwake::DesktopKeepAwake(DesktopBus& bus, QObject* parent) : QObject(parent), bus_(bus) {}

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
    unInhibit();
    if (idle_) {
      idle_.reset();
      Q_EMIT holderChanged();
    }
    // An Inhibit still unanswered is undone when its answer comes.
    return;
  }
  if (asked_ || cookie_ || idle_) return;
  if (bus_.state() == DesktopBus::State::absent || bus_.state() == DesktopBus::State::silent) {
    holdIdle();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  call << kApplication << reason_;
  auto asked = std::make_shared<Asked>();
  asked->asker = this;
  asked_ = asked;
  bus_.call(call, answerLimit, &bus_, [asked, bus = &bus_](const QDBusMessage& reply) {
    if (asked->asker) {
      asked->asker->inhibited(reply);
      return;
    }
    // Its asker went first: a hold granted now is given back at once.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      giveBack(*bus, reply.arguments().constFirst().toUInt());
  });
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::inhibited(const QDBusMessage& reply) {
  asked_.reset();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    if (wanted_) {
      KorvessanLog::info("No screen saver answered (" + reply.errorName().toStdString() +
                             "); playback keeps the machine awake through logind.",
                         "app");
      holdIdle();
    } else {
      Q_EMIT holderChanged();
    }
    return;
  }
  cookie_ = reply.arguments().constFirst().toUInt();
  // Stopped while the screen saver was still answering: give it back at once.
  if (!wanted_) unInhibit();
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::holdIdle() {
  idle_.emplace(reason_.toStdString());
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::giveBack(DesktopBus& bus, uint cookie) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << cookie;
  // Asked with an answer, so a process about to end knows when it was heard.
  bus.call(call, keepAwakeReleaseLimit, &bus, {});
}

void DesktopKeepAwake::unInhibit() {
  if (!cookie_) return;
  giveBack(bus_, *cookie_);
  cookie_.reset();
  Q_EMIT holderChanged();
}

void DesktopKeepAwake::release() {
  wanted_ = false;
  // The answer, when it comes, finds no asker and gives the hold back.
  if (asked_) {
    asked_->asker = nullptr;
    asked_.reset();
  }
  unInhibit();
  idle_.reset();
}

}  // namespace korvessan
