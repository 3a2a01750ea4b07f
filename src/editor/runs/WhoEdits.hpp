#pragma once

// The settings' choice of who edits: the options offered and the one line
// under the choice that tells what the program check found. No Qt.

#include "editor/programs/EditorSetup.hpp"

#include <string>
#include <vector>

namespace korvessan::WhoEdits {

// The installed programs in order, then the current choice when it is a
// program no longer installed, then the director's own session, always last.
std::vector<EditorRunsOn> choices(EditorRunsOn current, const std::vector<EditorProgram>& installed);

struct Status {
  enum class Kind { ownSession, found, notInstalled, looking };
  Kind kind = Kind::looking;
  std::string text;
  bool alert = false;       // known not to be signed in
  std::string tooltip;      // why the sign-in couldn't be checked
  bool spinner = false;     // a sign-in check runs
  bool checkAgain = false;  // "Check again" follows the text
};

// The line under the choice. For the own session the text ends before the
// words "How to connect", which the view adds as a link.
Status status(EditorRunsOn runsOn, EditorPrograms& programs);

}  // namespace korvessan::WhoEdits
