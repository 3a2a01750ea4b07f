#pragma once

// The optional attributes given when a note is written. Never stored itself:
// the note writer copies them onto the new note.

#include "core/directing/NoteKind.hpp"
#include "core/directing/Person.hpp"
#include "core/directing/ScriptAction.hpp"

#include <optional>
#include <string>

namespace korvessan {

struct NoteFields {
  std::optional<NoteKind> kind;
  std::optional<NoteState> noteState;     // absent: the note starts written
  std::optional<std::string> authorRole;  // "outside" or "editor"; absent for the director
  std::optional<Person> person;
  std::optional<std::string> outsideState;  // kept only for "outside" notes
  std::optional<ScriptAction> scriptAction;
  std::optional<std::string> sceneID;
  bool assignNumber = true;  // outside notes are never numbered when written
};

}  // namespace korvessan
