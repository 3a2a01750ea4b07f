#pragma once

// "Korvessan.Runs": the views of the editor's runs.

namespace korvessan::Runs {

void registerTypes();

}  // namespace korvessan::Runs
