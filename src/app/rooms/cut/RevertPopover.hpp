#pragma once

// The question before reverting one change: its two texts, and "Revert",
// which reopens the note with the reply asking for the cut before the
// popover's own cut.

#include "core/model/ReviewComment.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

namespace korvessan {

class FilmModel;

namespace RevertPopover {

// "Revert note 7’s change in Cut 4?"
std::string question(const ReviewComment& note, const ReviewCut& cut);
// "This reopens note 7 and asks the editor to put it back the way it was in
// Cut 3. It goes into your next turnover; nothing changes until then."
std::string explanation(const FilmModel& film, const ReviewComment& note, const ReviewCut& cut);
// Reopens the note, looked up afresh, and closes the popover; false (and
// open) when the film no longer has the note.
bool revert(FilmModel& film, const std::string& noteID, const ReviewCut& cut);
void cancel(FilmModel& film);

}  // namespace RevertPopover

// The popover's values for the view: made with the film, the note and the cut.
class RevertView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY changed)
  Q_PROPERTY(QString cutID READ cutID WRITE setCutID NOTIFY changed)
  // The note and the cut are both there.
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(QString question READ question NOTIFY changed)
  Q_PROPERTY(QString explanation READ explanation NOTIFY changed)

public:
  using QObject::QObject;
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QString noteID() const { return noteID_; }
  void setNoteID(const QString& id);
  QString cutID() const { return cutID_; }
  void setCutID(const QString& id);
  bool ready() const;
  QString question() const;
  QString explanation() const;

  Q_INVOKABLE void revert();
  Q_INVOKABLE void cancel();

Q_SIGNALS:
  void changed();

private:
  std::optional<ReviewComment> note() const;
  std::optional<ReviewCut> cut() const;
  QPointer<FilmModel> film_;
  QString noteID_;
  QString cutID_;
  // The texts as drawn when the popover was made, kept if the note goes.
  std::optional<ReviewComment> shownNote_;
  QMetaObject::Connection link_;
};

}  // namespace korvessan
