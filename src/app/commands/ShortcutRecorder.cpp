#include "app/commands/ShortcutRecorder.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

namespace korvessan {

ShortcutRecorder::ShortcutRecorder(QObject* parent) : QObject(parent) {}

ShortcutRecorder::~ShortcutRecorder() {
  listen(false);
}

void ShortcutRecorder::listen(bool on) {
  if (on == listening_) return;
  auto* app = QCoreApplication::instance();
  if (!app) return;
  listening_ = on;
  if (on)
    app->installEventFilter(this);
  else
    app->removeEventFilter(this);
}

void ShortcutRecorder::start(ShortcutAction action, ShortcutStore& store) {
  stop();
  store_ = &store;
  action_ = action;
  listen(true);
  Q_EMIT actionChanged();
}

void ShortcutRecorder::start(const QString& action) {
  if (auto a = Shortcut::fromRaw(action.toStdString()))
    start(*a, ShortcutStore::shared());
  else
    stop();
}

void ShortcutRecorder::stop() {
  listen(false);
  const bool was = action_.has_value();
  action_.reset();
  setConflict(std::nullopt);
  if (was) Q_EMIT actionChanged();
}

void ShortcutRecorder::replace() {
  if (!conflict_) return;
  const Conflict c = *conflict_;
  if (store_) store_->replace(c.combo, c.action, c.other);
  stop();
}

void ShortcutRecorder::setConflict(std::optional<Conflict> conflict) {
  if (conflict == conflict_) return;
  conflict_ = std::move(conflict);
  Q_EMIT conflictChanged();
}

QString ShortcutRecorder::actionRaw() const {
  if (!action_) return {};
  const auto raw = Shortcut::rawValue(*action_);
  return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QString ShortcutRecorder::conflictKeys() const {
  if (!conflict_) return {};
  return QString::fromStdString(Shortcut::keyText(conflict_->combo.caps()));
}

QString ShortcutRecorder::conflictLine() const {
  if (!conflict_) return {};
  const auto other = Shortcut::label(conflict_->other);
  return conflictKeys() + QStringLiteral(" is already ") + QString::fromUtf8(other.data(), qsizetype(other.size())) +
         QStringLiteral(".");
}

bool ShortcutRecorder::press(const QKeyEvent& event) {
  if (!action_) return false;
  // Caps Lock, the keypad and the other flags don't count.
  const bool bare =
      !(event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (bare && event.key() == Qt::Key_Escape) {
    stop();
    return true;
  }
  if (conflict_) return true;
  if (bare && event.key() == Qt::Key_Backspace) {
    if (store_) store_->set(std::nullopt, *action_);
    stop();
    return true;
  }
  const auto combo = KeyCombo::fromEvent(event);
  if (!combo || !store_) return true;
  if (auto other = store_->conflict(*action_, *combo)) {
    setConflict(Conflict{*action_, *combo, *other});
    return true;
  }
  store_->set(*combo, *action_);
  stop();
  return true;
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (!action_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken here, no shortcut answers the key; its press follows, and is ours.
      event->accept();
      return true;
    case QEvent::KeyPress:
      return press(static_cast<const QKeyEvent&>(*event));
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace korvessan
