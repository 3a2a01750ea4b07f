#pragma once

// The changes views' C++ types for QML, under "Korvessan.Changes".

namespace korvessan::Changes {

void registerTypes();

}  // namespace korvessan::Changes
