#pragma once

// Every edit operation in one table: what the editor's catalogue says of it,
// whether the edit tool measures the cut before it, whether it changes the
// sound, what picture lock does with it and the activity line's verb. The
// catalogue, the edit tool, the locks and the activity log all read it, so an
// operation is described once; its work is `EditWork`'s and its measuring the
// edit tool's resolvers'.

#include <string_view>
#include <vector>

namespace korvessan::EditOperations {

// What picture lock does with an operation.
enum class AfterLock {
  closed,                // it recuts the picture: refused
  open,                  // color and sound: it always goes on
  overPicture,           // the graphics over the picture: it always goes on
  onSoundTrack,          // it goes on when it lands on an A track
  onSoundClip,           // it goes on for a sound-only clip
  onSoundClipOrGraphic,  // it goes on for a sound-only clip, or a title or graphic over the picture
};

struct Operation {
  std::string_view op;
  // The catalogue's group, signature ("clipID frames:int ripple?:bool") and
  // sentence; an operation without a group is the program's own and isn't
  // listed to the editor.
  std::string_view group, signature, does;
  // The edit tool brings the working cut forward before resolving it.
  bool measured = false;
  // It changes the mix, so the tool measures the mix after when asked.
  bool sound = false;
  AfterLock lock = AfterLock::closed;
  // The activity line's verb ("Trimming"); without one the line says "Editing".
  std::string_view label;
};

// In the catalogue's order, the program's own operations last.
const std::vector<Operation>& all();
// None for a name no operation has.
const Operation* find(std::string_view op);

}  // namespace korvessan::EditOperations
