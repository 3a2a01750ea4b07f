#pragma once

// The shared pieces' C++ types, known to QML as "Korvessan.Pieces": what the
// views two or more rooms draw declare, so no room's view names another's.

namespace korvessan::Pieces {
// Once per process; each room that draws a piece asks for it.
void registerTypes();
}  // namespace korvessan::Pieces
