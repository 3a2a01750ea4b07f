#pragma once

// Where on the cut the editor last worked, worked out of a film for the
// window to hand down (`EditorPlayhead` in the kit): none while a cut is
// watched through, else the runs' playhead.

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class EditorPlayheadSource : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QVariant value READ value NOTIFY changed)

public:
  explicit EditorPlayheadSource(QObject* parent = nullptr);
  QObject* film() const;
  void setFilm(QObject* film);
  QVariant value() const;

  // {time, at, hold}, or null.
  static QVariant of(const FilmModel& film);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
