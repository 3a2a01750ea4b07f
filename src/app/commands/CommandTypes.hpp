#pragma once

namespace korvessan::Commands {

// The palette's and the shortcuts overlay's view models, in Korvessan.Shell.
void registerTypes();

}  // namespace korvessan::Commands
