#pragma once

// What every part of the film window that the film model refreshes shares:
// its refresh from the film, and the signal that tells it ran.

#include <QObject>

namespace korvessan {

class FilmModel;

class FilmSubModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Brings the state up to date with the film; nothing to read yet.
  void refresh(FilmModel& film);

Q_SIGNALS:
  void refreshed();
};

}  // namespace korvessan
