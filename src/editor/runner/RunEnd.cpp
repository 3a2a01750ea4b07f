/*
 * Closes a run in the store, then carries the result to the log, the remembered sign-in and the
 * run's turnover. After the update `end` works from the stored record rather than the outcome
 * passed in, because the record may have kept a pause. `failTurnover` and `reopenTurnover` are a
 * pair: the first marks the turnover failed and its working notes stopped, the second picks the
 * state to continue from and queues those notes again.
 */
#include "editor/runner/RunEnd.hpp"

#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/runner/EditorStopCopy.hpp"

namespace korvessan::RunEnd {

std::optional<EditorRun> end(const std::string& runID, ProjectStore& store, const RunStateMachine::Outcome& outcome,
                             std::optional<double> cost, std::optional<int64_t> tokens,
                             const std::optional<EditorResult>& result, const std::optional<Asked>& asked,
                             EditorPrograms* programs, double now) {
  EditorRun stored;
  try {
    stored = store.runs().updateRun(runID, [&](EditorRun& run) {
      // A run the director paused stays paused, whatever its process said on the way out.
      if (run.state != EditorRunState::paused || outcome.state == EditorRunState::done ||
          outcome.reason == EditorRunReason::pausedByQuit) {
        run.state = outcome.state;
        run.reason = outcome.reason;
        run.detail = outcome.detail;
        run.pausedByQuit = outcome.reason == EditorRunReason::pausedByQuit;
      }
      // From here on the fields are written even when the pause above was kept: the process is
      // gone either way.
      run.endedAt = now;
      if (cost) {
        double last = run.sessionSpend.value_or(0), before = run.spend.value_or(0);
        // The cost is a running total for one session, so just its growth is added. With 1.00
        // spent and 0.30 seen last, a cost of 0.50 gives 1.20. A cost below the last one, say
        // 0.10, is taken as a new session's total and added whole, giving 1.10.
        run.spend = before + (*cost >= last ? *cost - last : *cost);
        run.sessionSpend = *cost;
      }
      // Tokens, unlike cost, are added as they come.
      if (tokens) run.tokens = run.tokens.value_or(0) + *tokens;
      if (result) {
        run.summary = result->summary;
        run.needsYou = result->needsYou;
      }
      if (asked) {
        run.askedAt = asked->at;
        run.askedForOK = asked->forOK;
      }
      run.pid.reset();
    });
  } catch (...) {
    // With no stored record there is no log line, sign-in change or turnover change either.
    return std::nullopt;
  }

  std::string line =
      "Run " + stored.id + " (" + std::string(enumName(stored.job)) + ") ended " + std::string(enumName(stored.state));
  if (stored.reason) line += ": " + std::string(enumName(*stored.reason));
  if (stored.detail) line += " \u2014 " + *stored.detail;
  // A stop without a reason also counts as bad; just the director's own stop is logged as
  // information.
  bool bad = stored.state == EditorRunState::failed ||
             (stored.state == EditorRunState::stopped && stored.reason != EditorRunReason::stoppedByYou);
  if (bad) {
    KorvessanLog::error(line, "editor");
  } else {
    if (stored.summary) line += ". " + *stored.summary;
    KorvessanLog::info(line, "editor");
  }

  auto program = EditorProgram::fromRaw(stored.program);
  // Reaching either state shows the sign-in worked. The setting is written when it is unset or
  // false, not when it is already true.
  if (programs && program && (stored.state == EditorRunState::waitingForYou || stored.state == EditorRunState::done) &&
      EditorSetup::signedIn(*programs, *program) != true)
    EditorSetup::put(*programs, "editorSignedIn." + std::string(program->rawValue()), true);
  if (stored.state == EditorRunState::failed && stored.reason) {
    if (stored.turnoverID) {
      try {
        store.turnovers().modifyTurnover(*stored.turnoverID, "The editor stopped",
                                         [&](Turnover& t) { failTurnover(t, *stored.reason, stored); });
      } catch (...) {
      }
    }
    if (*stored.reason == EditorRunReason::notSignedIn && programs && program)
      EditorSetup::put(*programs, "editorSignedIn." + std::string(program->rawValue()), false);
  }
  return stored;
}

void failTurnover(Turnover& turnover, EditorRunReason reason, const EditorRun& run) {
  // A turnover that closed in the meantime keeps its state.
  if (!isOpen(turnover.state)) return;
  turnover.state = TurnoverState::failed;
  turnover.message = EditorStopCopy::title(reason, &run);
  for (auto& [note, progress] : turnover.progress)
    if (progress == NoteProgress::working) progress = NoteProgress::stopped;
}

void reopenTurnover(Turnover& turnover) {
  if (turnover.state != TurnoverState::failed) return;
  // Without a read-back the work starts over; one still waiting for an OK returns to that wait;
  // otherwise cutting goes on.
  if (turnover.readBack.empty())
    turnover.state = TurnoverState::waiting;
  else if (!turnover.readBackApproved && turnover.waitForOK && turnover.kind != "assembly")
    turnover.state = TurnoverState::readBack;
  else
    turnover.state = TurnoverState::cutting;
  turnover.message.reset();
  for (auto& [note, progress] : turnover.progress)
    if (progress == NoteProgress::stopped) progress = NoteProgress::queued;
}

}  // namespace korvessan::RunEnd
