#pragma once

namespace korvessan::Kit {

// Makes the kit's C++ types known to QML as "Korvessan.Kit"; once per process,
// before the first engine loads a view.
void registerTypes();

}  // namespace korvessan::Kit
