#pragma once

// A view that follows one film: the lock views and the look sheet stand on it.

#include <QObject>
#include <QPointer>

namespace korvessan {

class FilmModel;

// The film the view follows; `changed` after every change of it.
class FilmFollower : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
public:
  using QObject::QObject;
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  FilmModel* film() const { return film_.data(); }

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  QMetaObject::Connection link_;
};

}  // namespace korvessan
