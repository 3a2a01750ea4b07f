#pragma once

// One note's conversation and the reply being written on it, as the answer
// thread shows them: the messages, the draft kept per note in the changes
// state, and the reply's sending and cancelling.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class ThreadView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
  // The film's footage names, so the messages draw their mentions.
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
  Q_PROPERTY(bool showsQuickReplies READ showsQuickReplies NOTIFY changed)
  Q_PROPERTY(QVariantList quickReplies READ quickReplies CONSTANT)

public:
  explicit ThreadView(QObject* parent = nullptr);

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  QString noteID() const { return noteID_; }
  void setNoteID(const QString& id);

  QString number() const;
  QVariantList messages() const;
  QVariantList footage() const;
  QString draft() const;
  void setDraft(const QString& text);
  bool canSend() const;
  bool showsQuickReplies() const;
  // Each quick reply: its chip's text, its help and what it puts in the draft.
  static QVariantList quickReplies();

  Q_INVOKABLE void sendReply();
  Q_INVOKABLE void cancelReply();

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  QString noteID_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
