/*
 * Watches the whole application for Ctrl+F through an event filter and, for one window and one
 * film, turns it into opening the footage search. Setting a film that is no preview puts the
 * filter in, and setting none or a preview takes it out. A key event then has to pass the window
 * check and isFindKey before handle changes the film's layer and index state.
 */
#include "app/rooms/index/DailiesFindKey.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace korvessan {

DailiesFindKey::DailiesFindKey(QObject* parent) : QObject(parent) {}

DailiesFindKey::~DailiesFindKey() {
  remove();
}

QObject* DailiesFindKey::filmObject() const {
  return film_.data();
}

void DailiesFindKey::setFilmObject(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (film_ == model) return;
  film_ = model;
  if (film_ && !film_->isPreview())
    install();
  else
    remove();
  Q_EMIT filmChanged();
}

void DailiesFindKey::setWindow(QWindow* window) {
  if (window_ == window) return;
  window_ = window;
  Q_EMIT windowChanged();
}

void DailiesFindKey::install() {
  if (installed_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  installed_ = true;
  Q_EMIT installedChanged();
}

void DailiesFindKey::remove() {
  if (!installed_) return;
  // The application object may already be gone at teardown; the flag is cleared either way.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  installed_ = false;
  Q_EMIT installedChanged();
}

bool DailiesFindKey::isFindKey(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad flag says where a key sits, not what the director held.
  const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
  return held == Qt::ControlModifier && key == Qt::Key_F;
}

bool DailiesFindKey::handle(FilmModel& film, int key, Qt::KeyboardModifiers modifiers) {
  if (!isFindKey(key, modifiers)) return false;
  if (film.room() != Room::dailies || film.sheet() || film.layers().showCommandMenu()) return false;
  film.layers().setOpenTakeID(std::nullopt);
  film.index().setSearching(true);
  // The focus request is a count, not a flag, so a second Ctrl+F with the search already showing
  // is still a new value: 3 becomes 4.
  film.index().setSearchFocus(film.index().searchFocus() + 1);
  return true;
}

bool DailiesFindKey::eventFilter(QObject* watched, QEvent* event) {
  // Once per key: where the window first receives it, before any item does.
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (!key || !film_ || !window_ || watched != window_.data()) return false;
  auto* press = static_cast<QKeyEvent*>(event);
  if (!isFindKey(press->key(), press->modifiers())) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    // Keeps any shortcut from taking the key; the press itself acts.
    if (film_->room() != Room::dailies || film_->sheet() || film_->layers().showCommandMenu()) return false;
    // Qt sends this event before the press, and accepting it makes Qt deliver the press instead of
    // matching shortcuts. The film stays untouched here, or one keystroke would raise the focus
    // count twice.
    event->accept();
    return true;
  }
  return handle(*film_, press->key(), press->modifiers());
}

}  // namespace korvessan
