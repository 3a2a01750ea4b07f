/*
 * Sits on the application as an event filter, gathers a key press and the film's current state
 * into a Key, and lets decide choose what happens. decide is static and reads nothing but its
 * argument, so the rules stand apart from the event handling. eventFilter then writes the result
 * to the film's layers and returns true to stop a taken key from going further.
 */
#include "app/rooms/system/WindowKeys.hpp"

#include "app/models/FilmModel.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace korvessan {

bool TextInput::hasFocus() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  QObject* focused = app->focusObject();
  if (!focused) return false;
  // Matched by class name, since Qt Quick keeps these classes private; types derived from them
  // match too.
  return focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit");
}

WindowKeys::Outcome WindowKeys::decide(const Key& key) {
  if (!key.mainWindow) return Outcome::pass;
  // Escape closes the overlay even from inside a field.
  if (key.overlayOpen && key.escape) return Outcome::closeOverlay;
  if (key.typing || key.command) return Outcome::pass;
  if (!(key.text == "?" || (key.text == "/" && key.shift))) return Outcome::pass;
  // With a sheet or the command menu open the key does nothing here, even if the overlay is open
  // too.
  if (key.sheetOpen || key.paletteOpen) return Outcome::pass;
  return Outcome::toggleOverlay;
}

WindowKeys::WindowKeys(QObject* parent) : QObject(parent) {}

WindowKeys::~WindowKeys() {
  remove();
}

void WindowKeys::install(FilmModel& film, QQuickWindow* window) {
  remove();
  film_ = &film;
  window_ = window;
  if (auto* app = QCoreApplication::instance()) {
    app->installEventFilter(this);
    installed_ = true;
  }
}

void WindowKeys::remove() {
  if (installed_)
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  installed_ = false;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !film_) return false;
  // Only the window's own delivery: the items it hands the key to next are
  // not asked again.
  auto* window = qobject_cast<QQuickWindow*>(watched);
  if (!window) return false;
  auto* press = static_cast<QKeyEvent*>(event);
  Key key;
  // False for any window when install was given null or its window is gone, so every key then
  // passes.
  key.mainWindow = window_ && window == window_;
  key.typing = TextInput::hasFocus();
  key.overlayOpen = film_->layers().showShortcuts();
  key.sheetOpen = film_->sheet().has_value();
  key.paletteOpen = film_->layers().showCommandMenu();
  key.escape = press->key() == Qt::Key_Escape;
  // These two keys are named by code, so decide doesn't depend on the text the press carries.
  key.text = press->key() == Qt::Key_Question ? QStringLiteral("?")
             : press->key() == Qt::Key_Slash  ? QStringLiteral("/")
                                              : press->text();
  const auto mods = press->modifiers();
  key.shift = mods & Qt::ShiftModifier;
  key.command = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  switch (decide(key)) {
    case Outcome::pass:
      return false;
    case Outcome::closeOverlay:
      film_->layers().setShowShortcuts(false);
      return true;
    case Outcome::toggleOverlay:
      film_->layers().setShowShortcuts(!film_->layers().showShortcuts());
      return true;
  }
  return false;
}

}  // namespace korvessan
