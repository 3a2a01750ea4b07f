#include "app/pieces/NoteStretchEdge.hpp"

#include "app/models/FilmModel.hpp"

#include <utility>

namespace korvessan {

void setStretchEdge(FilmModel& film, bool start) {
  const auto selected = film.queries().note(film.writing().selectedNoteID());
  if (selected && selected->range && film.writing().selectedAnchorEditable()) {
    double lower = selected->range->start.seconds();
    double upper = lower + selected->range->duration.seconds();
    (start ? lower : upper) = film.playback().position();
    if (upper < lower) std::swap(lower, upper);
    // Moving the drawn stretch stores it on the note, with its undo step.
    film.writing().setRangeSelection(CutStretch{lower, upper});
    film.writing().finishStretch(false);
    return;
  }
  // No stretch to move: one starts at the playhead.
  film.writing().beginStretch();
  film.writing().setRangeSelection(CutStretch{film.playback().position(), film.playback().position()});
}

}  // namespace korvessan
