#pragma once

#include "core/json/Json.hpp"

#include <string>

namespace korvessan {

class JsonIn;

// One tool as agents see it: its name, its documentation, the JSON Schema of
// its arguments object, and whether it leaves the film unchanged.
struct ToolDefinition {
  std::string name;
  std::string description;
  JSONValue inputSchema;
  bool readOnly = false;

  bool operator==(const ToolDefinition&) const = default;
};

// All four members are written and all four are required when read.
void toJSON(JSONValue& out, const ToolDefinition& definition);
void fromJSON(const JsonIn& in, ToolDefinition& definition);

}  // namespace korvessan
