/*
 * Turns Ctrl+Return into one action through an application-wide event filter. The base class
 * judges each event by key, window and `acts()`, and calls `fire()` only when all three agree; its
 * two subclasses supply those last two steps. The reply key works from a snapshot of film and note
 * taken when it is installed, while the reel key reads its film and flags afresh at each press.
 */
#include "app/rooms/changes/SendKey.hpp"

#include "app/models/FilmModel.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace korvessan {

// ---- The shared filter ----

CtrlReturnKey::~CtrlReturnKey() {
  // The subclass part, with its `acts` and `fire`, is already destroyed here, so both subclasses
  // also stop the filter in their own destructors; after them this call finds the flag down and
  // does nothing.
  stopFiltering();
}

void CtrlReturnKey::startFiltering() {
  // The flag pairs one install with one removal, so repeated calls in either direction are
  // harmless.
  if (filtering_) return;
  filtering_ = true;
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

void CtrlReturnKey::stopFiltering() {
  if (!filtering_) return;
  filtering_ = false;
  // `instance()` is null once the application object is gone, so a key that outlives it has
  // nothing to detach from.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CtrlReturnKey::isSendKey(const QKeyEvent& event) {
  const int key = event.key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // Keypad Enter with Ctrl carries Control and Keypad; masking Keypad leaves Control, a match.
  // Ctrl+Shift+Return keeps Shift as well and fails the equality.
  return (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

void CtrlReturnKey::setWindow(QWindow* window) {
  if (window_ == window) return;
  window_ = window;
  Q_EMIT windowChanged();
}

// The window the key was typed in: the window itself, or an item inside it.
static QWindow* typedIn(QObject* watched) {
  if (auto* window = qobject_cast<QWindow*>(watched)) return window;
  if (auto* item = qobject_cast<QQuickItem*>(watched)) return item->window();
  return nullptr;
}

bool CtrlReturnKey::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // `window_` must be tested before the comparison: `typedIn` gives null for an item in no window,
  // and a null `window_` would match it.
  if (!isSendKey(key) || !window_ || typedIn(watched) != window_ || !acts()) return false;
  if (type == QEvent::ShortcutOverride) {
    // Claimed, so no shortcut takes the key; the press itself comes next.
    event->accept();
    return true;
  }
  fire();
  return true;
}

// ---- The reply's send key ----

ReplySendKey::ReplySendKey(QObject* parent) : CtrlReturnKey(parent) {}

ReplySendKey::~ReplySendKey() {
  remove();
}

QObject* ReplySendKey::film() const {
  return film_.data();
}

void ReplySendKey::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_.data()) return;
  film_ = model;
  Q_EMIT filmChanged();
  // While installed, `install` returns at once, so a new film is used only after a removal and a
  // fresh activation.
  if (wanted_ && film_ && !noteID_.empty()) install(*film_, noteID_);
}

void ReplySendKey::setNoteID(const QString& id) {
  std::string value = id.toStdString();
  if (value == noteID_) return;
  noteID_ = std::move(value);
  Q_EMIT noteIDChanged();
  if (wanted_ && film_ && !noteID_.empty()) install(*film_, noteID_);
}

void ReplySendKey::setActive(bool active) {
  // Asked before the film or the note is set (a view's bindings land in any
  // order), it installs as soon as both are there.
  wanted_ = active;
  // `wanted_` is already updated at this point, so switching off a key still waiting for its film
  // or note cancels the wait.
  if (active == installed()) return;
  if (active) {
    if (film_ && !noteID_.empty()) install(*film_, noteID_);
  } else {
    remove();
  }
}

void ReplySendKey::install(FilmModel& film, const std::string& noteID) {
  if (installed_) return;
  installed_ = Installed{&film, noteID};
  startFiltering();
  Q_EMIT activeChanged();
}

void ReplySendKey::remove() {
  wanted_ = false;
  if (!installed_) return;
  installed_.reset();
  stopFiltering();
  Q_EMIT activeChanged();
}

std::optional<std::string> ReplySendKey::noteID() const {
  if (!installed_) return std::nullopt;
  return installed_->noteID;
}

bool ReplySendKey::acts() const {
  // The inner pointer turns null if the film is deleted while the key is installed.
  if (!installed_ || !installed_->film) return false;
  FilmModel& film = *installed_->film;
  return film.changes().replyingNoteID() == installed_->noteID && !film.sheet();
}

void ReplySendKey::fire() {
  // Both values are copied out first, so they stay valid if sending leads to `remove()`, which
  // destroys `installed_`.
  QPointer<FilmModel> film = installed_->film;
  const std::string noteID = installed_->noteID;
  film->verdicts().sendReply(noteID);
}

void ReplySendKey::registerType() {
  // Both key types are registered by the first call; later calls return early.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ReplySendKey>("Korvessan.Changes", 1, 0, "ReplySendKey");
  qmlRegisterType<ReelSendKey>("Korvessan.Changes", 1, 0, "ReelSendKey");
}

// ---- The reel's key ----

ReelSendKey::ReelSendKey(QObject* parent) : CtrlReturnKey(parent) {}

ReelSendKey::~ReelSendKey() {
  stopFiltering();
}

QObject* ReelSendKey::film() const {
  return film_.data();
}

void ReelSendKey::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_.data()) return;
  film_ = model;
  Q_EMIT filmChanged();
}

void ReelSendKey::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active_)
    startFiltering();
  else
    stopFiltering();
  Q_EMIT activeChanged();
}

void ReelSendKey::setArmed(bool armed) {
  if (armed == armed_) return;
  armed_ = armed;
  Q_EMIT armedChanged();
}

bool ReelSendKey::acts() const {
  // A sheet over the film takes its own keys.
  return active_ && armed_ && film_ && !film_->sheet();
}

void ReelSendKey::fire() {
  Q_EMIT pressed();
}

}  // namespace korvessan
