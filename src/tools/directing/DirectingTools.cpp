// The directing tools' one handler: the editor's side of the director's work.
// Each call reads afresh from the film's store and writes at most once, at
// its end, so a call that fails changes nothing.

#include "tools/directing/DirectingHandlers.hpp"

#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

std::optional<ToolResponse> ToolRuntime::invokeDirecting(const std::string& name, const JSONValue& arguments) {
  using namespace DirectingHandlers;
  if (name == "korvessan_brief") return brief(*this, arguments);
  if (name == "korvessan_dailies") return dailies(*this, arguments);
  if (name == "korvessan_log_dailies") return logDailies(*this, arguments);
  if (name == "korvessan_turnovers") return turnovers(*this, arguments);
  if (name == "korvessan_turnover_update") return turnoverUpdate(*this, arguments);
  if (name == "korvessan_ask") return ask(*this, arguments);
  if (name == "korvessan_questions") return questions(*this, arguments);
  if (name == "korvessan_turnover_complete") return turnoverComplete(*this, arguments);
  if (name == "korvessan_finishing") return finishing(*this, arguments);
  if (name == "korvessan_add_outside_note") return addOutsideNote(*this, arguments);
  if (name == "korvessan_editor_status") return editorStatus(*this, arguments);
  return std::nullopt;
}

}  // namespace korvessan
