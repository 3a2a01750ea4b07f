#pragma once

// Where every tool family joins its film's runtime (see README.md here).

#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

// The handlers of one runtime's families, each family made once over it.
ToolRuntime::Handlers joinFamilies(ToolRuntime& runtime);

}  // namespace korvessan
