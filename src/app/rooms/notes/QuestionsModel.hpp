#pragma once

// The editor's questions for QML: the open ones as cards and can't-do
// notices with their pending answers, the answered ones of the current
// turnover as lines, the unlock confirmation, and the answering actions.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class QuestionsModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  Q_PROPERTY(QVariantList answered READ answered NOTIFY changed)
  // {title, message} while an unlock waits for the director's yes, else null.
  Q_PROPERTY(QVariant confirming READ confirming NOTIFY changed)
  // The cutting panel's order: newest first, and no card answers Return.
  Q_PROPERTY(bool newestFirst MEMBER newestFirst_ NOTIFY changed)
  // The question whose card's Answer is the window's default action now:
  // the primary card's while it can answer and no sheet, palette, list of
  // shortcuts, reel or screening of the film stands over the notes; else "".
  Q_PROPERTY(QString defaultAnswerID READ defaultAnswerID NOTIFY changed)

public:
  explicit QuestionsModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QVariantList cards() const;
  QVariantList answered() const;
  QVariant confirming() const;
  QString defaultAnswerID() const;

  Q_INVOKABLE void pick(const QString& questionID, const QString& choiceID);
  // Words that are not empty take the pick away.
  Q_INVOKABLE void setWords(const QString& questionID, const QString& words);
  // A question card's Answer and Return.
  Q_INVOKABLE void answer(const QString& questionID);
  // A can't-do notice's Answer: the unlock confirmation first when needed.
  Q_INVOKABLE void answerOrConfirm(const QString& questionID);
  Q_INVOKABLE void confirmUnlock();
  Q_INVOKABLE void cancelUnlock();
  // "Show me": the take where the cut uses it, else in the dailies.
  Q_INVOKABLE void show(const QString& questionID);
  // A choice row's play button: picks it and plays its take from the cut.
  Q_INVOKABLE void play(const QString& questionID, const QString& choiceID);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  // The desktop's alert for an unlock waiting for the director's yes.
  void presentUnlock();
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  bool newestFirst_ = false;
};

}  // namespace korvessan
