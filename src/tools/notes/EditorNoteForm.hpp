#pragma once

// How an editor agent sees a director's note: the one JSON form every tool
// that shows a note uses.

#include "core/json/Json.hpp"
#include "core/model/ReviewComment.hpp"

#include <cstddef>
#include <string>

namespace korvessan::EditorNoteForm {

// Drafts, dropped notes and outside notes not yet accepted stay with the director.
bool visibleToEditor(const ReviewComment& note);

// At most `limit` words of the note's transcript context around its moment,
// "…" marking words left out before or after; "" without words.
std::string transcriptExcerpt(const ReviewComment& note, size_t limit);

// The note as JSON without its full word list (an excerpt and a count stand
// in), and for a whole-cut note "anchored": "the whole cut" in place of anchors.
JSONValue forEditor(const ReviewComment& note);

}  // namespace korvessan::EditorNoteForm
