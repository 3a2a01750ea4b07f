#pragma once

// A turnover whose editor run failed is told as that run's stop, not as the
// turnover's own error.

#include "core/store/EditorRun.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <optional>
#include <string>

namespace korvessan::EditorStopped {

// The film's current run when it failed while cutting this turnover.
std::optional<EditorRun> runFor(const EditorRunsModel& runs, const std::string& turnoverID);

// "The editor stopped: " and why, named after the run's program.
std::string title(const EditorRun& run);

}  // namespace korvessan::EditorStopped
