// Directing tools whose store operations are not in this copy yet: each
// refuses with what it waits for, before anything is read or written.

#include "tools/directing/DirectingHandlers.hpp"

#include "tools/runtime/UnbuiltTools.hpp"

namespace korvessan::DirectingHandlers {

ToolResponse brief(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_brief", Missing::directingValues);
}
ToolResponse dailies(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_dailies", Missing::directingValues);
}
ToolResponse editorStatus(ToolRuntime&, const JSONValue& arguments) {
  json::requiredString(arguments, "phase");
  throw UnbuiltTools::missing("korvessan_editor_status", Missing::editorStatus);
}
ToolResponse logDailies(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_log_dailies", Missing::directingValues);
}
ToolResponse finishing(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_finishing", Missing::directingValues);
}

}  // namespace korvessan::DirectingHandlers
