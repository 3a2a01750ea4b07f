/*
 * Emits refreshed() on each call without touching the film it is handed.
 */
#include "app/models/FilmSubModel.hpp"

namespace korvessan {

void FilmSubModel::refresh(FilmModel&) {
  Q_EMIT refreshed();
}

}  // namespace korvessan
