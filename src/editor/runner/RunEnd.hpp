#pragma once

// The one way a run ends: its outcome, end time, spend, tokens, summary and
// question time written into the record, one log line, the sign-in learned
// from the outcome, and a failed run's turnover failed with the stop title.

#include "core/directing/Turnover.hpp"
#include "core/store/EditorRun.hpp"
#include "editor/streams/RunStateMachine.hpp"

#include <functional>
#include <optional>

namespace korvessan {

class ProjectStore;
class EditorPrograms;

namespace RunEnd {

struct Asked {
  double at = 0;
  bool forOK = false;
};

// What `end` leaves for the runner: the stored record, when the update held.
std::optional<EditorRun> end(const std::string& runID, ProjectStore& store, const RunStateMachine::Outcome& outcome,
                             std::optional<double> cost, std::optional<int64_t> tokens,
                             const std::optional<EditorResult>& result, const std::optional<Asked>& asked,
                             EditorPrograms* programs, double now);

// The change to a run's turnover when the run failed, and when it starts again.
void failTurnover(Turnover& turnover, EditorRunReason reason, const EditorRun& run);
void reopenTurnover(Turnover& turnover);

}  // namespace RunEnd
}  // namespace korvessan
