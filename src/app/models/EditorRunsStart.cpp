// The window's "Start the editor": the run the pill calls ready to cut.
#include "app/models/EditorRunsModel.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

void EditorRunsModel::start(FilmModel& film) {
  if (!film.runtime()) return;
  std::optional<EditorRun> ready = held();
  if (!ready) ready = stoppedLogging();
  if (!ready) {
    auto stopped = run(film.openTurnover());
    if (stopped && stopped->state == EditorRunState::stopped) ready = stopped;
  }
  if (ready) applicationEditorRunner().launch(*ready, film.runtime()->sharedStore());
  film.refresh(true);
}

}  // namespace korvessan
