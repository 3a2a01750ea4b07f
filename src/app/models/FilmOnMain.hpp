#pragma once

// Work finished on a worker goes back to the film on the main thread, and
// only while the film is still open. Posted through the application: the
// worker never touches the film's pointer.

#include "app/models/FilmModel.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace korvessan {

template <class Work>
void onMain(const QPointer<FilmModel>& film, Work&& work) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [film, work = std::forward<Work>(work)]() mutable {
        if (FilmModel* f = film.data()) work(*f);
      },
      Qt::QueuedConnection);
}

}  // namespace korvessan
