// korvessan_add_outside_note: a note from someone other than the director,
// filed in the director's Outside inbox and hidden from the editor until
// accepted.

#include "tools/directing/DirectingHandlers.hpp"

#include "core/directing/NoteFields.hpp"
#include "core/model/Project.hpp"
#include "core/store/NotesStore.hpp"
#include "tools/directing/DirectingArguments.hpp"
#include "tools/notes/EditorNoteForm.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan::DirectingHandlers {

ToolResponse addOutsideNote(ToolRuntime& runtime, const JSONValue& arguments) {
  namespace args = DirectingArguments;
  ProjectStore& store = runtime.store();
  Project film = store.read(args::whole(arguments, "revision"));

  // A stretch wins over a moment; the two never go together.
  std::optional<MediaRange> range;
  std::optional<MediaTime> time;
  if (auto end = args::number(arguments, "end")) {
    range = MediaRange::fromSeconds(args::number(arguments, "start").value_or(0), *end);
  } else if (auto moment = args::number(arguments, "time")) {
    time = MediaTime::fromSeconds(*moment);
  }

  std::string name = json::requiredString(arguments, "name");
  std::optional<std::string> role = args::text(arguments, "role");
  std::string text = json::requiredString(arguments, "text");
  std::optional<std::string> cutID = args::text(arguments, "cutID");

  NoteFields fields;
  fields.authorRole = "outside";
  fields.person = Person{name, role};
  fields.sceneID = args::text(arguments, "sceneID");
  fields.assignNumber = false;  // outside notes get their number when accepted

  ToolRuntime::beginCommit();
  ReviewComment note = store.notes().addComment(text, name, std::nullopt, film.editRevision, cutID, range, time,
                                                std::nullopt, fields, std::nullopt);
  return ToolResponse{EditorNoteForm::forEditor(note), {}, {}};
}

}  // namespace korvessan::DirectingHandlers
