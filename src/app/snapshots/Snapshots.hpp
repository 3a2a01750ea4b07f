#pragma once

#include <string>
#include <vector>

namespace korvessan::Snapshots {

// Renders or probes the scenes a command line asks for and ends the process;
// otherwise returns and start-up goes on. Nothing is asked of it yet.
void runIfRequested(const std::vector<std::string>& arguments);

}  // namespace korvessan::Snapshots
