#pragma once

// "Korvessan.System": the editor status popover's model.

namespace korvessan::System {

void registerTypes();

}  // namespace korvessan::System
