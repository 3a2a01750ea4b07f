/*
 * Takes a mark out of a screening or puts it back, keeping the screening's id list and the stored
 * note in step. A film without a runtime changes only the list, and the step can still be undone.
 */
#include "app/rooms/cut/ScreeningMarks.hpp"

#include "app/models/FilmModel.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan::ScreeningMarks {

void undo(FilmModel& film, const std::string& id) {
  std::vector<std::string> ids = film.screenings().screeningMarkIDs();
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  film.screenings().setScreeningMarkIDs(std::move(ids));
  // A dropped mark must not stay the fresh one; another mark's freshness is left alone.
  if (film.screenings().freshMarkID() == id) film.screenings().setFreshMarkID(std::nullopt);
  if (ToolRuntime* runtime = film.runtime()) {
    try {
      runtime->store().turnovers().dropNote(id);
    } catch (const std::exception& e) {
      // A store failure is only reported: the refresh and the undo step still follow.
      film.state().setError(std::string(e.what()));
    }
    film.refresh(true);
  }
  // The id is captured by value because the step runs long after this reference is gone.
  film.registerUndo("Mark", [id](FilmModel& model) { redo(model, id); });
}

void redo(FilmModel& film, const std::string& id) {
  if (ToolRuntime* runtime = film.runtime()) {
    try {
      runtime->store().turnovers().restoreNote(id);
    } catch (const std::exception& e) {
      film.state().setError(std::string(e.what()));
    }
    film.refresh(true);
  }
  const auto& ids = film.screenings().screeningMarkIDs();
  // Adds the id only if it is missing, so redoing never lists a mark twice.
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) film.screenings().addScreeningMark(id);
  film.registerUndo("Mark", [id](FilmModel& model) { undo(model, id); });
}

}  // namespace korvessan::ScreeningMarks
