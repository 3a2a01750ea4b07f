#pragma once

// The copy family: korvessan_copy brings one file into the editor's working
// folder, from a font, the director's library or a trusted path.

#include "tools/runtime/RuntimeServices.hpp"

namespace korvessan {

class CopyTool : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // korvessan_copy; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);
};

}  // namespace korvessan
