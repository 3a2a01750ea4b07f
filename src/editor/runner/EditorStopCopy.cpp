/*
 * Maps each stop reason to a fixed sentence; only `notSignedIn` and `outOfDate` put the program's
 * own name in, and the others ignore the run.
 */
#include "editor/runner/EditorStopCopy.hpp"

#include "editor/programs/EditorProgram.hpp"

namespace korvessan::EditorStopCopy {

std::string title(EditorRunReason reason, const EditorRun* run) {
  std::string name = "The editor";
  // A null run, or a stored program that `fromRaw` doesn't recognize, keeps the fallback, so the
  // title reads "The editor needs updating."
  if (run)
    if (auto program = EditorProgram::fromRaw(run->program)) name = std::string(program->displayName());
  switch (reason) {
    case EditorRunReason::notInstalled:
      return "The editor isn\u2019t installed.";
    case EditorRunReason::notSignedIn:
      return name + " isn\u2019t signed in.";
    case EditorRunReason::offline:
      return "The editor is offline.";
    case EditorRunReason::programQuit:
      return "The editor quit unexpectedly.";
    case EditorRunReason::stoppedWithoutFinishing:
      return "The editor stopped before finishing.";
    case EditorRunReason::spendCap:
      return "You\u2019ve reached this month\u2019s limit.";
    case EditorRunReason::pausedByQuit:
      return "The editor was paused when Korvessan quit.";
    case EditorRunReason::stoppedByYou:
      return "You stopped the editor.";
    case EditorRunReason::outOfDate:
      return name + " needs updating.";
    case EditorRunReason::stuck:
      return "The editor got stuck.";
  }
  // The switch has no default, so a value it doesn't list ends up here with an empty title.
  return "";
}

}  // namespace korvessan::EditorStopCopy
