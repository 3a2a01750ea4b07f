#pragma once

// Two word tests over a note's text: the kind a note seems to be about, and
// whether an outside viewer's note is a mere reaction rather than a request.

#include "core/directing/NoteKind.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

namespace KindSuggester {
// The kind whose cue words the text uses most (ties to the earlier kind);
// none for fewer than three words or no cue word.
std::optional<NoteKind> suggest(std::string_view text);
}  // namespace KindSuggester

namespace ReactionDetector {
// Praise of up to twelve words, with no question and no word asking for a change.
bool isReaction(std::string_view text);
}  // namespace ReactionDetector

namespace NoteWords {
// The lowercased words of the text; `numbersJoin` keeps digits inside words
// (else every character but a letter separates).
std::vector<std::string> words(std::string_view text, bool numbersJoin);
}  // namespace NoteWords

}  // namespace korvessan
