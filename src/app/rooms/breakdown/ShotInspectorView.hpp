#pragma once

// The selected shot's inspector as the views read it: the shot's values from
// the room's last reload, the director's drafts, and the edits, each written
// to the film's store at once. Another shot starts the drafts afresh; a reload
// of the same shot keeps them.

#include <QObject>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace korvessan {

class BreakdownRoomView;
class FilmModel;
struct BreakdownShot;
struct Breakdown;

class ShotInspectorView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* room READ roomObject WRITE setRoomObject NOTIFY changed)
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(QString shotID READ shotID NOTIFY changed)
  // code, setupName, chip {text, style, icon} or null, picture (the list's
  // choice map), pictureLabel, dropZone, takesLine, hasTakes, takes [{id, name}],
  // missing {question, choices [{value, label, detail, on}]} or null,
  // question (for the question card) or null, howLabel, howPlaceholder,
  // why (text or null), size, move, sizes, moves, length, source, sources,
  // makeDetail {plan, cost} or null, playsUnder [{rowID, head, body}],
  // notes [{id, number, text, kind, state, canDrop}], composerLead.
  Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
  Q_PROPERTY(QString what READ what WRITE setWhat NOTIFY draftsChanged)
  Q_PROPERTY(QString how READ how WRITE setHow NOTIFY draftsChanged)
  Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY draftsChanged)
  // "" for none
  Q_PROPERTY(QString noteKind READ noteKind WRITE setNoteKind NOTIFY draftsChanged)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY draftsChanged)
  Q_PROPERTY(bool dropping READ dropping WRITE setDropping NOTIFY draftsChanged)

public:
  using QObject::QObject;
  QObject* roomObject() const;
  void setRoomObject(QObject* room);
  bool present() const { return !values_.isEmpty(); }
  QString shotID() const { return shotID_; }
  QVariantMap values() const { return values_; }
  QString what() const { return what_; }
  void setWhat(const QString& text);
  QString how() const { return how_; }
  void setHow(const QString& text);
  QString noteText() const { return noteText_; }
  void setNoteText(const QString& text);
  QString noteKind() const { return noteKind_; }
  void setNoteKind(const QString& kind);
  bool canAdd() const;
  bool dropping() const { return dropping_; }
  void setDropping(bool on);

  Q_INVOKABLE void commitWhat();
  Q_INVOKABLE void commitHow();
  // A size or move name, "" for none; a source name.
  Q_INVOKABLE void chooseSize(const QString& size);
  Q_INVOKABLE void chooseMove(const QString& move);
  Q_INVOKABLE void chooseSource(const QString& source);
  // A choice id, or undefined for none.
  Q_INVOKABLE void answer(const QVariant& choiceID);
  Q_INVOKABLE void dropNote(const QString& noteID);
  Q_INVOKABLE void add();
  Q_INVOKABLE void chooseFile();
  // The first file URL is attached; the rest of the drop is left alone.
  Q_INVOKABLE bool dropFiles(const QList<QUrl>& urls);
  Q_INVOKABLE void pickTake(const QString& assetID);
  Q_INVOKABLE void decide(const QString& choice);

  static void registerType();

Q_SIGNALS:
  void changed();
  void draftsChanged();

private:
  FilmModel* film() const;
  const BreakdownShot* shot() const;
  void roomChanged();
  // Every store call is followed by a forced reload, failed or not.
  void write(const std::function<void()>& call);

  QPointer<BreakdownRoomView> room_;
  QMetaObject::Connection link_;
  QString shotID_;
  QVariantMap values_;
  QString what_;
  QString how_;
  QString noteText_;
  QString noteKind_;
  bool dropping_ = false;
};

}  // namespace korvessan
