#pragma once

// Where every tool family joins its film's runtime (see README.md here).

#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

// The table of one runtime's families, each family made once over it.
ToolTable joinFamilies(ToolRuntime& runtime);

}  // namespace korvessan
