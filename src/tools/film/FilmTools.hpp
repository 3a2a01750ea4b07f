#pragma once

// The film's own tools: korvessan_capabilities, korvessan_inspect and
// korvessan_import.

#include "tools/runtime/RuntimeServices.hpp"

namespace korvessan {

class FilmTools : RuntimeServices {
public:
  using RuntimeServices::RuntimeServices;

  // An answer for one of the family's names, none for any other.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

private:
  ToolResponse capabilities(const JSONValue& arguments);
  ToolResponse inspect(const JSONValue& arguments);
  ToolResponse importMedia(const JSONValue& arguments);
};

}  // namespace korvessan
