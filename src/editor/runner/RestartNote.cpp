/*
 * Builds the message that tells a restarted agent how long it was silent and on which step, so
 * that it tries another way.
 */
#include "editor/runner/RestartNote.hpp"

namespace korvessan {

std::string restartNote(const std::string& step, int64_t minutes) {
  // Anything below 2 reads "a minute", 0 included; 2 gives "2 minutes".
  std::string how = minutes >= 2 ? std::to_string(minutes) + " minutes" : "a minute";
  return "Korvessan stopped you and started you again: you\u2019d said nothing for " + how +
         ", and your last step was \u201c" + step +
         "\u201d. Don\u2019t do it the same way again. If it was one of Korvessan\u2019s tools, it may get stuck on "
         "the "
         "same thing: try a shorter passage or fewer frames, or look at what you added there last (an effect or a "
         "graphic that never finishes). If it was a script, make it do less at once. Then carry on where you were.";
}

}  // namespace korvessan
