#pragma once

// What the learn-a-technique sheet holds: a link or a chosen file, the
// request, and whether they are enough to start; `learn` hands them to the
// film and closes the sheet.

#include "app/models/FilmModel.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace korvessan {

class LearnTechnique : public QObject {
  Q_OBJECT
  Q_PROPERTY(korvessan::FilmModel* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(QString link MEMBER link_ NOTIFY changed)
  Q_PROPERTY(QUrl file MEMBER file_ NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(QString ask MEMBER ask_ NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
public:
  using QObject::QObject;

  FilmModel* film() const { return film_; }
  void setFilm(FilmModel* film);
  QString fileName() const;
  // A file, or a link that begins with "http" in any case (untrimmed), and a
  // request that isn't blank.
  bool ready() const;
  static bool ready(const QString& link, bool hasFile, const QString& ask);

  // The film learns from the file (else the link) with the trimmed request;
  // the sheet closes.
  Q_INVOKABLE void learn();
  Q_INVOKABLE void cancel();

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  QString link_;
  QUrl file_;
  QString ask_;
};

}  // namespace korvessan
