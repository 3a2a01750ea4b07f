#pragma once

#include "core/store/EditorRun.hpp"

#include <optional>
#include <string>

namespace korvessan::EditorStopCopy {

// The one-line title of why a run stopped, named after the run's program
// ("The editor" when there is no run or its program is unknown).
std::string title(EditorRunReason reason, const EditorRun* run);

}  // namespace korvessan::EditorStopCopy
