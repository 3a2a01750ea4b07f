#pragma once

// The optional attributes given when a note is written.

#include "core/directing/NoteKind.hpp"
#include "core/directing/Person.hpp"
#include "core/directing/ScriptAction.hpp"

#include <optional>
#include <string>

namespace korvessan {

struct NoteFields {
  std::optional<NoteKind> kind;
  std::optional<NoteState> noteState;
  std::optional<std::string> authorRole;  // "outside" notes get no number
  std::optional<Person> person;
  std::optional<std::string> outsideState;
  std::optional<ScriptAction> scriptAction;
  std::optional<std::string> sceneID;
  bool assignNumber = false;
};

}  // namespace korvessan
