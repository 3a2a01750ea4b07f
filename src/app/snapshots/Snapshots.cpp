#include "app/snapshots/Snapshots.hpp"

namespace korvessan::Snapshots {

void runIfRequested(const std::vector<std::string>& /*arguments*/) {}

}  // namespace korvessan::Snapshots
