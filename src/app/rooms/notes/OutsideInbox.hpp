#pragma once

// The Outside tab over the film model: the inbox's cards as the views read
// them, the foot's line, and taking a note in, declining it and picking it.

#include "app/models/FilmModel.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace korvessan {

class OutsideInbox : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  // [{id, sender, role, meta, help, anchor, reaction, otherCut, words,
  //   selected, spoken}] in the inbox's order.
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  Q_PROPERTY(QStringList ids READ ids NOTIFY changed)
  Q_PROPERTY(QString cutName READ cutName NOTIFY changed)
  Q_PROPERTY(int people READ people NOTIFY changed)
  Q_PROPERTY(QString footLine READ footLine NOTIFY changed)
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)
public:
  using QObject::QObject;

  QObject* filmObject() const { return film_; }
  void setFilmObject(QObject* film);
  QVariantList cards() const;
  QStringList ids() const;
  // The watched cut's name, or "this cut".
  QString cutName() const;
  // How many different people sent outside notes on the watched cut.
  int people() const;
  QString footLine() const;
  QVariantList footage() const;

  // Selects the note and, when it has a time or a scene, pauses there.
  Q_INVOKABLE void pick(const QString& id);
  // Accept and "Make it a note": taken in with the sender's words.
  Q_INVOKABLE void accept(const QString& id);
  // Decline: out of the inbox, with a confirmation once the store took it.
  Q_INVOKABLE void decline(const QString& id);
  // "Got it": declined without a confirmation.
  Q_INVOKABLE void clear(const QString& id);
  Q_INVOKABLE void editFirst(const QString& id);
  Q_INVOKABLE void share();

  // The cut a note was written on, when it is not the watched one.
  std::optional<ReviewCut> otherCut(const ReviewComment& note) const;

Q_SIGNALS:
  void changed();

private:
  FilmModel* model() const { return film_.data(); }
  std::optional<ReviewComment> inboxNote(const QString& id) const;
  // One store call on the film's store; false when it failed or there is no store.
  bool call(const std::function<void(ProjectStore&)>& operation);

  QPointer<FilmModel> film_;
};

}  // namespace korvessan
