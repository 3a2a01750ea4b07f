#pragma once

// The editor's read-back of the notes turnover for QML: the card's lines with
// their conflicts, the line being corrected, and the foot's length line and
// actions; redrawn whenever the film changes.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class ReadBackModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString latitude READ latitude NOTIFY changed)
  Q_PROPERTY(bool settled READ settled NOTIFY changed)
  Q_PROPERTY(bool preview READ preview NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString correction READ correction WRITE setCorrection NOTIFY changed)
  Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)
  Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
  Q_PROPERTY(bool over READ over NOTIFY changed)
  Q_PROPERTY(bool showsStart READ showsStart NOTIFY changed)
  // The hint and "Change a line": not while the read-back's lines have yet to come.
  Q_PROPERTY(bool showsActions READ showsActions NOTIFY changed)

public:
  explicit ReadBackModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  bool present() const;
  QString label() const;
  QString latitude() const;
  bool settled() const;
  bool preview() const;
  QVariantList rows() const;
  QString correction() const;
  void setCorrection(const QString& value);
  bool canUpdate() const;
  QVariantList footage() const;
  QString lengthText() const;
  bool over() const;
  bool showsStart() const;
  bool showsActions() const;

  // A line's row: opens its correction unless the read-back is settled.
  Q_INVOKABLE void begin(const QString& noteID);
  Q_INVOKABLE void send(const QString& noteID);
  Q_INVOKABLE void cancel();
  // The pointer over a row moves the playhead to its note unless playing.
  Q_INVOKABLE void hover(const QString& noteID);
  // Makes the editor follow the other note of a line's conflict.
  Q_INVOKABLE void flip(const QString& noteID);
  // "Change a line": the first line with no correction sent, else the first.
  Q_INVOKABLE void adjust();
  Q_INVOKABLE void startCutting();

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
