#pragma once

// What the application does itself before the agent starts a finish run:
// captions from the cut's words, the director's credits rolled after the last
// shot, and the mix set to the loudness target, each through the edit tool
// the agent would use, each an activity line of the run, each skipped when
// done or not wanted. Nothing here fails the run.

#include "editor/jobs/EditorTools.hpp"

#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace korvessan {
class ProjectStore;
}

namespace korvessan::FinishingPass {

void run(ProjectStore& store, const std::string& runID, const ToolInvokerMaker& tools, std::stop_token stop = {});
// The same through a runtime of its own over the film's store.
void run(const std::shared_ptr<ProjectStore>& store, const std::string& runID, std::stop_token stop = {});

// The credits text the cut already rolls (from a credits graphic's
// credits.js), trimmed; none when no credits graphic reads.
std::optional<std::string> rolledCredits(ProjectStore& store, const std::set<std::string>& graphics);

}  // namespace korvessan::FinishingPass
