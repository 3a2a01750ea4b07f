#pragma once

// Asking the film's editor for a new style: what the director wants and, for
// a film with cuts, whether the editor also learns from how it is cut.

#include <QObject>
#include <QPointer>
#include <QString>

namespace korvessan {

class FilmModel;

class MakeStyleModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(QString request READ request WRITE setRequest NOTIFY changed)
  Q_PROPERTY(bool fromFilm READ fromFilm WRITE setFromFilm NOTIFY changed)
  // The last ask couldn't start the editor here.
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // "Learn from how <last cut> is cut"; empty for a film without cuts.
  Q_PROPERTY(QString learnLabel READ learnLabel NOTIFY changed)
  Q_PROPERTY(bool canMake READ canMake NOTIFY changed)

public:
  explicit MakeStyleModel(QObject* parent = nullptr) : QObject(parent) {}

  QObject* film() const;
  void setFilm(QObject* film);
  QString request() const { return request_; }
  void setRequest(const QString& request);
  bool fromFilm() const { return fromFilm_; }
  void setFromFilm(bool on);
  bool failed() const { return failed_; }
  QString learnLabel() const;
  bool canMake() const;

  // Queues the style run; true when it was (the popover then closes), else
  // the alert line shows and the request stays.
  Q_INVOKABLE bool make();

Q_SIGNALS:
  void changed();

private:
  bool hasCuts() const;
  QPointer<FilmModel> film_;
  QString request_;
  bool fromFilm_ = true;
  bool failed_ = false;
};

}  // namespace korvessan
