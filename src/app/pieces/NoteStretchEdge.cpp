/*
 * Passes the chosen edge straight to the film's writing model.
 */
#include "app/pieces/NoteStretchEdge.hpp"

#include "app/models/FilmModel.hpp"

namespace korvessan {

void setStretchEdge(FilmModel& film, bool start) {
  film.writing().setStretchEdge(start);
}

}  // namespace korvessan
