#pragma once

// What the cut room's view reads: its stage and side, the strip's marks,
// the layers over it and the accept-all question, re-read after every
// change of the film, its changes state or its notes state; and the room's
// reactions while it is on screen, which give it the keyboard back.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class CutRoomView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  // "compareCuts", "options", "lockScenes", "graphic" or "film".
  Q_PROPERTY(QString stage READ stage NOTIFY changed)
  // The motion the stage's last move was made with ("glide"…); empty where
  // it moved at once.
  Q_PROPERTY(QString stageMotion READ stageMotion NOTIFY changed)
  // "cutting" or "notes".
  Q_PROPERTY(QString side READ side NOTIFY changed)
  // The note whose answer a reply is being written on; empty for none.
  Q_PROPERTY(QString replyingNoteID READ replyingNoteID NOTIFY changed)
  Q_PROPERTY(QVariantList stageMarks READ stageMarks NOTIFY changed)
  Q_PROPERTY(bool showsMarkButton READ showsMarkButton NOTIFY changed)
  Q_PROPERTY(bool composerShown READ composerShown NOTIFY changed)
  // The selected outside note's id while it is in the inbox; empty for none.
  Q_PROPERTY(QString selectedOutside READ selectedOutside NOTIFY changed)
  Q_PROPERTY(QString comparingNoteID READ comparingNoteID NOTIFY changed)
  Q_PROPERTY(bool reelOpen READ reelOpen NOTIFY changed)
  // A sheet, the command palette, the shortcuts list or a screening stands
  // over the room: its window shortcuts stand back, as a window's keys do
  // behind a modal sheet.
  Q_PROPERTY(bool covered READ covered NOTIFY changed)
  Q_PROPERTY(bool watchingCut READ watchingCut NOTIFY changed)
  Q_PROPERTY(bool confirmAcceptAll READ confirmAcceptAll WRITE setConfirmAcceptAll NOTIFY changed)

public:
  using QObject::QObject;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  FilmModel* film() const { return film_.data(); }

  QString stage() const;
  QString stageMotion() const;
  QString side() const;
  QVariantList stageMarks() const;
  bool showsMarkButton() const;
  bool composerShown() const;
  QString selectedOutside() const;
  QString comparingNoteID() const;
  QString replyingNoteID() const;
  bool reelOpen() const;
  bool covered() const;
  bool watchingCut() const;
  bool confirmAcceptAll() const;
  void setConfirmAcceptAll(bool value);

  // The room left the screen.
  Q_INVOKABLE void leave();

  // A key press that reached the room; true when the room took it.
  Q_INVOKABLE bool key(int key, const QString& text, int modifiers, bool autoRepeat, bool textHasFocus);
  // The room's window shortcuts: reply, accept everything, revert, lock a scene.
  Q_INVOKABLE void replyToAnswer();
  Q_INVOKABLE void askAcceptAll();
  Q_INVOKABLE void revertChange();
  Q_INVOKABLE void lockScene();

Q_SIGNALS:
  void filmChanged();
  void changed();
  // An overlay that held the keyboard ended: the room takes it back.
  void takeFocus();

private:
  void follow();
  void react();
  // Notes the film gained from outside (the editor's tools, another program
  // writing the film) are listed where the Notes tab counts them.
  void listArrivals();
  // The accept-all question, as the window's one alert, once the film asks it.
  void questionAcceptAll();
  void questionAcceptAllNow();

  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  // The values the reactions compare against, as last seen.
  bool hadSheet_ = false;
  bool hadTurnover_ = false;
  bool wasPlayingChanges_ = false;
  bool hadReply_ = false;
  bool wasReelOpen_ = false;
  bool wasWatching_ = false;
  bool pending_ = false;
  bool asking_ = false;
  // The stage as the view last read it, the motion of the change since then
  // that may move it, and the motion its last move was made with.
  std::string shownStage_;
  std::string pendingMotion_;
  std::string stageMotion_;
  void noteStage();
  // Every note of the film as last seen, by id.
  std::set<std::string> knownNotes_;
};

namespace Cut {
// The room's C++ types for QML, under "Korvessan.Cut".
void registerTypes();
}  // namespace Cut

}  // namespace korvessan
