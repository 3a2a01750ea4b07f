#pragma once

// The tools each editor job is given. A job's server lists only
// korvessan_run; the job's set is what its agent may call directly besides
// it (scripts reach every tool).

#include "core/store/EditorRun.hpp"

#include <set>
#include <string>

namespace korvessan::ToolCatalog {

const std::set<std::string, std::less<>>& names(EditorJob job);

}  // namespace korvessan::ToolCatalog
