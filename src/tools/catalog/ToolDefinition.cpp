/*
 * Converts a tool definition to and from JSON; both directions spell the same four keys, so a key
 * changed in one must change in the other for written definitions to read back.
 */
#include "tools/catalog/ToolDefinition.hpp"

#include "core/json/Coding.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const ToolDefinition& definition) {
  out = JSONValue::object();
  put(out, "name", definition.name);
  put(out, "description", definition.description);
  put(out, "inputSchema", definition.inputSchema);
  put(out, "readOnly", definition.readOnly);
}

void fromJSON(const JsonIn& in, ToolDefinition& definition) {
  in.req("name", definition.name);
  in.req("description", definition.description);
  in.req("inputSchema", definition.inputSchema);
  in.req("readOnly", definition.readOnly);
}

}  // namespace korvessan
