#pragma once

// Ctrl+Return in the changes views. An application event filter sees the key
// before the window does, and it also claims the key's shortcut override,
// so a window shortcut on the same keys (the titlebar's main button) never
// takes it first. Return or the keypad's Enter count, with exactly Ctrl held,
// typed in the key's own window: another film's window, or the settings
// window, keeps its keys.
//
// `ReplySendKey`: while an answer thread is on screen it sends that note's
// reply; only the thread whose note is being replied to, with no sheet over
// the film, acts, and then the key is consumed even when the draft is blank
// (sending a blank draft does nothing).
//
// `ReelSendKey`: while the reel of changes is on screen and its Accept or its
// end card's "Back to notes" shows, the key presses that button.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <optional>
#include <string>

class QKeyEvent;

namespace korvessan {

class FilmModel;

class CtrlReturnKey : public QObject {
  Q_OBJECT
  // The window whose keys these are; none takes no key.
  Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
public:
  explicit CtrlReturnKey(QObject* parent = nullptr) : QObject(parent) {}
  ~CtrlReturnKey() override;

  // Return or keypad Enter with exactly Ctrl held (the keypad flag aside).
  static bool isSendKey(const QKeyEvent& event);
  QWindow* window() const { return window_.data(); }
  void setWindow(QWindow* window);

Q_SIGNALS:
  void windowChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void startFiltering();
  void stopFiltering();
  // Whether the key is this filter's now; then `fire` runs on its press.
  virtual bool acts() const = 0;
  virtual void fire() = 0;

private:
  bool filtering_ = false;
  QPointer<QWindow> window_;
};

class ReplySendKey : public CtrlReturnKey {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QString noteID READ noteIDText WRITE setNoteID NOTIFY noteIDChanged)
  // Installed while true (the thread on screen); the film and note are taken
  // at the moment it is installed.
  Q_PROPERTY(bool active READ installed WRITE setActive NOTIFY activeChanged)

public:
  explicit ReplySendKey(QObject* parent = nullptr);
  ~ReplySendKey() override;

  QObject* film() const;
  void setFilm(QObject* film);
  QString noteIDText() const { return QString::fromStdString(noteID_); }
  void setNoteID(const QString& id);
  void setActive(bool active);

  // One filter per thread: installing again changes nothing.
  void install(FilmModel& film, const std::string& noteID);
  void remove();
  bool installed() const { return installed_.has_value(); }
  // The note it sends for while installed.
  std::optional<std::string> noteID() const;

  // For QML: `import Korvessan.Changes` gives `ReplySendKey` and `ReelSendKey`.
  static void registerType();

Q_SIGNALS:
  void filmChanged();
  void noteIDChanged();
  void activeChanged();

protected:
  bool acts() const override;
  void fire() override;

private:
  QPointer<FilmModel> film_;
  std::string noteID_;
  bool wanted_ = false;
  struct Installed {
    QPointer<FilmModel> film;
    std::string noteID;
  };
  std::optional<Installed> installed_;
};

class ReelSendKey : public CtrlReturnKey {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // Installed while true (the reel on screen).
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  // The key acts only while a button it presses shows.
  Q_PROPERTY(bool armed READ armed WRITE setArmed NOTIFY armedChanged)

public:
  explicit ReelSendKey(QObject* parent = nullptr);
  ~ReelSendKey() override;

  QObject* film() const;
  void setFilm(QObject* film);
  bool active() const { return active_; }
  void setActive(bool active);
  bool armed() const { return armed_; }
  void setArmed(bool armed);

Q_SIGNALS:
  void filmChanged();
  void activeChanged();
  void armedChanged();
  // The key was taken: the view presses its Accept or "Back to notes".
  void pressed();

protected:
  bool acts() const override;
  void fire() override;

private:
  QPointer<FilmModel> film_;
  bool active_ = false;
  bool armed_ = false;
};

}  // namespace korvessan
