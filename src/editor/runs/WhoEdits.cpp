/*
 * Turns the program check's results into what the settings show. choices lists the options, and
 * status returns at the first state that settles the line, adding sign-in details only for an
 * installed program.
 */
#include "editor/runs/WhoEdits.hpp"

#include <algorithm>

namespace korvessan::WhoEdits {

std::vector<EditorRunsOn> choices(EditorRunsOn current, const std::vector<EditorProgram>& installed) {
  std::vector<EditorRunsOn> out;
  for (EditorProgram p : installed)
    if (auto runsOn = editorRunsOnFromRaw(p.rawValue())) out.push_back(*runsOn);
  // Keeps a chosen program selectable after it is uninstalled. The own session is excluded because
  // it is added below and would otherwise appear twice.
  if (current != EditorRunsOn::yourOwn && std::find(out.begin(), out.end(), current) == out.end())
    out.push_back(current);
  out.push_back(EditorRunsOn::yourOwn);
  return out;
}

Status status(EditorRunsOn runsOn, EditorPrograms& programs) {
  Status s;
  const auto program = EditorProgram::fromRaw(rawValue(runsOn));
  if (!program) {
    s.kind = Status::Kind::ownSession;
    s.text = "Run Claude Code or Codex yourself. Korvessan shows what it does but can’t start or pause it. ";
    return s;
  }
  const std::string name(program->displayName());
  // Must come before the install lookup, or a program not looked for yet would be shown as not
  // installed.
  if (!programs.checked) {
    s.kind = Status::Kind::looking;
    s.text = "Looking for " + name + "…";
    return s;
  }
  const auto install = programs.install(*program);
  if (!install) {
    s.kind = Status::Kind::notInstalled;
    s.text = "Not installed. Install it, then come back.";
    return s;
  }
  s.kind = Status::Kind::found;
  s.text = install->version ? name + " " + *install->version : name;
  // Has three answers: true, false or none. With none, the text mentions sign-in only if a reason
  // was recorded.
  const auto signedIn = EditorSetup::signedIn(programs, *program);
  const auto reason = programs.couldNotCheck.find(*program);
  if (signedIn == true)
    s.text += EditorSetup::usesShellKey(programs, *program) ? " · signed in with your shell’s API key" : " · signed in";
  else if (signedIn == false)
    s.text += " · not signed in";
  else if (reason != programs.couldNotCheck.end())
    s.text += " · couldn’t check sign-in";
  s.alert = signedIn == false;
  s.tooltip = reason != programs.couldNotCheck.end() ? reason->second : std::string();
  s.spinner = programs.signingIn.count(*program) > 0;
  // Offered when the sign-in is missing or unknown, but not while one is running.
  s.checkAgain = !s.spinner && signedIn != true;
  return s;
}

}  // namespace korvessan::WhoEdits
