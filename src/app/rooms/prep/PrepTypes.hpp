#pragma once

namespace korvessan::Prep {

// The prep rooms' C++ types for QML, under Korvessan.Prep.
void registerTypes();

}  // namespace korvessan::Prep
