#include "app/pieces/EditorStopped.hpp"

#include "editor/runner/EditorStopCopy.hpp"

namespace korvessan::EditorStopped {

std::optional<EditorRun> runFor(const EditorRunsModel& runs, const std::string& turnoverID) {
  auto run = runs.current();
  if (!run || run->state != EditorRunState::failed || run->turnoverID != turnoverID) return std::nullopt;
  return run;
}

std::string title(const EditorRun& run) {
  // A failed run always carries its reason; one read from an older store may not.
  return "The editor stopped: " +
         EditorStopCopy::title(run.reason.value_or(EditorRunReason::stoppedWithoutFinishing), &run);
}

}  // namespace korvessan::EditorStopped
