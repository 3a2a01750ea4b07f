#include "tools/runtime/ActivityRecording.hpp"

#include "core/db/DatabaseQueue.hpp"
#include "core/directing/Dailies.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <cstdlib>

namespace korvessan {

namespace EditorActivityLog {

std::optional<std::string> runID() {
  const char* value = std::getenv("KORVESSAN_RUN_ID");
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

Context loadContext(ProjectStore& store) {
  Context context;
  try {
    context.project = store.read(std::nullopt);
  } catch (...) {
  }
  try {
    Dailies dailies = store.database().read(
        [](Database& db) { return DirectingValues::value<Dailies>(db, "dailies").value_or(Dailies()); });
    for (const auto& scene : dailies.scenes) context.sceneNumbers.emplace(scene.id, scene.number);
    for (const auto& [assetID, take] : dailies.takes)
      context.takes[assetID] = Context::Take{take.setupCode, take.code, take.sceneID};
  } catch (...) {
  }
  try {
    context.cuts = store.cuts().cuts();
  } catch (...) {
  }
  try {
    for (const auto& turnover : store.turnovers().turnovers())
      context.turnovers.push_back(
          Context::Turnover{turnover.id, turnover.kind, turnover.sequenceID, isOpen(turnover.state)});
  } catch (...) {
  }
  ProjectStore* source = &store;
  context.noteNumbers = [source] {
    std::map<std::string, int64_t> numbers;
    try {
      // Every note, page by page in cursor order; the first of a repeated id wins.
      for (int64_t cursor = 0;;) {
        std::vector<ReviewComment> page = source->notes().comments(cursor);
        for (const auto& note : page)
          if (note.number) numbers.emplace(note.id, *note.number);
        if (page.size() < 500) break;
        cursor = page.back().cursor;
      }
    } catch (...) {
      numbers.clear();
    }
    return numbers;
  };
  return context;
}

void record(const std::string& tool, const JSONValue& arguments, ProjectStore& store,
            const std::optional<std::string>& run) {
  // Within the one limit a call's line shares with the call's own write
  // (ToolRuntime::dispatch): what the line waits for another program's lock
  // the write doesn't wait again, and the line is left out only where the
  // write would be refused.
  const DatabaseQueue::SharesOneLimit::Before beforeTheCallsWrite;
  try {
    Context context = loadContext(store);
    auto line = activity(tool, arguments, context);
    if (!line) return;
    store.runs().recordActivity(*line, run, store::now());
  } catch (...) {
    // A line that cannot be written is left out; the call goes on.
  }
}

}  // namespace EditorActivityLog

void ToolRuntime::noteToolCall(const std::string& name, const JSONValue& arguments) {
  if (!EditorActivityLog::isEnabled.load()) return;
  if (CallContext::current().scriptRunning) {
    // Inside a script only the calls that change the film are shown.
    const ToolDefinition* definition = ToolCatalog::find(name);
    if (!definition || definition->readOnly) return;
  }
  EditorActivityLog::record(name, arguments, *store_, EditorActivityLog::runID());
}

}  // namespace korvessan
