/*
 * Registers the films view model with QML and forwards the singleton's helpers to its static
 * methods, so both give the same answers.
 */
#include "app/rooms/films/FilmsTypes.hpp"

#include "app/rooms/films/FilmsViewModel.hpp"

#include <QQmlEngine>

namespace korvessan {

double FilmsCalls::light(const QString& seed) {
  return FilmsViewModel::light(seed);
}

QString FilmsCalls::accessibleLabel(const QVariantMap& film) {
  return FilmsViewModel::accessibleLabel(film);
}

namespace Films {

void registerTypes() {
  static bool done = false;
  // Later calls stop here, so the types are registered once.
  if (done) return;
  done = true;
  qmlRegisterType<FilmsViewModel>("Korvessan.Films", 1, 0, "FilmsViewModel");
  qmlRegisterSingletonType<FilmsCalls>("Korvessan.Films", 1, 0, "Films",
                                       [](QQmlEngine*, QJSEngine*) -> QObject* { return new FilmsCalls; });
}

}  // namespace Films
}  // namespace korvessan
