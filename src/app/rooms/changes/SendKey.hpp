#pragma once

// The reply's send key: while an answer thread is on screen, Ctrl+Return (or
// Ctrl with the keypad's Enter) sends that note's reply. It is an
// application event filter, so it sees the key before the window does, and
// it also claims the key's shortcut override, so a window shortcut on the
// same keys never takes it first. Only the thread whose note is being
// replied to, with no sheet over the film, acts; then the key is consumed
// even when the draft is blank (sending a blank draft does nothing).

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class QKeyEvent;

namespace korvessan {

class FilmModel;

class ReplySendKey : public QObject {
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

  // Return or keypad Enter with exactly Ctrl held (the keypad flag aside).
  static bool isSendKey(const QKeyEvent& event);

  // For QML: `import Korvessan.Changes` gives `ReplySendKey`.
  static void registerType();

Q_SIGNALS:
  void filmChanged();
  void noteIDChanged();
  void activeChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool acts(QObject* watched) const;
  QPointer<FilmModel> film_;
  std::string noteID_;
  bool wanted_ = false;
  struct Installed {
    QPointer<FilmModel> film;
    std::string noteID;
  };
  std::optional<Installed> installed_;
};

}  // namespace korvessan
