#pragma once

// Ctrl+F in the Dailies room: seen by the application before the focused
// control, so also while the search field has the keyboard. It closes an open
// take, shows the search and focuses its field, and swallows the key. Only
// the key typed in the room's own window acts: another film's window, or the
// settings window, keeps its Ctrl+F. Lives as long as the room is on screen;
// a preview film installs nothing.

#include <QObject>
#include <QPointer>
#include <QWindow>

class QKeyEvent;

namespace korvessan {

class FilmModel;

class DailiesFindKey : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  Q_PROPERTY(bool installed READ installed NOTIFY installedChanged)
  // The window the room stands in; none takes no key.
  Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
  explicit DailiesFindKey(QObject* parent = nullptr);
  ~DailiesFindKey() override;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  bool installed() const { return installed_; }
  QWindow* window() const { return window_.data(); }
  void setWindow(QWindow* window);

  // Ctrl+F exactly: another modifier with it, or another key, is not it.
  static bool isFindKey(int key, Qt::KeyboardModifiers modifiers);
  // Acts on the film when the key is the find key and nothing covers the room.
  static bool handle(FilmModel& film, int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
  void filmChanged();
  void installedChanged();
  void windowChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void install();
  void remove();

  QPointer<FilmModel> film_;
  QPointer<QWindow> window_;
  bool installed_ = false;
};

}  // namespace korvessan
