#pragma once

// Kept cuts: korvessan_create_cut, korvessan_cuts and korvessan_restore.

#include "tools/runtime/RuntimeServices.hpp"

namespace korvessan {

class CutTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // An answer for one of the family's names, none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

private:
  ToolResponse createCut(const JSONValue& arguments);
  ToolResponse cuts(const JSONValue& arguments);
  ToolResponse restore(const JSONValue& arguments);
};

}  // namespace korvessan
