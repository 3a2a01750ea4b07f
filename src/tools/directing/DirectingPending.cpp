// Directing tools whose store operations are not in this copy yet: each
// refuses with what it waits for, before anything is read or written.

#include "tools/directing/DirectingHandlers.hpp"

#include "tools/runtime/UnbuiltTools.hpp"

namespace korvessan::DirectingHandlers {

ToolResponse turnovers(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_turnovers", Missing::notesAndTurnovers);
}
ToolResponse turnoverUpdate(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_turnover_update", Missing::notesAndTurnovers);
}
ToolResponse turnoverComplete(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_turnover_complete", Missing::notesAndTurnovers);
}
ToolResponse ask(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_ask", Missing::notesAndTurnovers);
}
ToolResponse questions(ToolRuntime&, const JSONValue&) {
  throw UnbuiltTools::missing("korvessan_questions", Missing::notesAndTurnovers);
}

}  // namespace korvessan::DirectingHandlers
