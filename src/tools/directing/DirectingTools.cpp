// The directing tools' one handler: the editor's side of the director's work.
// Each call reads afresh from the film's store and writes at most once, at
// its end, so a call that fails changes nothing.

#include "tools/directing/DirectingHandlers.hpp"

#include "tools/directing/DirectingTools.hpp"

namespace korvessan {

std::optional<ToolResponse> DirectingTools::invoke(const std::string& name, const JSONValue& arguments) {
  using namespace DirectingHandlers;
  if (name == "korvessan_brief") return brief(runtime_, arguments);
  if (name == "korvessan_dailies") return dailies(runtime_, arguments);
  if (name == "korvessan_log_dailies") return logDailies(runtime_, arguments);
  if (name == "korvessan_turnovers") return turnovers(runtime_, arguments);
  if (name == "korvessan_turnover_update") return turnoverUpdate(runtime_, arguments);
  if (name == "korvessan_ask") return ask(runtime_, arguments);
  if (name == "korvessan_questions") return questions(runtime_, arguments);
  if (name == "korvessan_turnover_complete") return turnoverComplete(runtime_, arguments);
  if (name == "korvessan_finishing") return finishing(runtime_, arguments);
  if (name == "korvessan_add_outside_note") return addOutsideNote(runtime_, arguments);
  if (name == "korvessan_editor_status") return editorStatus(runtime_, arguments);
  return std::nullopt;
}

}  // namespace korvessan
