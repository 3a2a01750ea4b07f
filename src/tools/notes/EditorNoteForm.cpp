/*
 * Decides which notes an editor agent gets to see and builds their shortened JSON, in which a
 * window of words around the note's moment replaces the transcript.
 */
#include "tools/notes/EditorNoteForm.hpp"

#include <algorithm>

namespace korvessan::EditorNoteForm {

bool visibleToEditor(const ReviewComment& note) {
  if (note.noteState == NoteState::draft || note.noteState == NoteState::dropped) return false;
  // An outside note with no state is hidden too, as an empty optional doesn't equal "accepted".
  if (note.authorRole == std::optional<std::string>("outside"))
    return note.outsideState == std::optional<std::string>("accepted");
  return true;
}

std::string transcriptExcerpt(const ReviewComment& note, size_t limit) {
  const auto& words = note.transcriptContext;
  if (words.empty() || limit == 0) return "";
  double focus = note.time ? note.time->seconds() : note.range ? note.range->start.seconds() : 0;
  size_t first = words.size();
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i].range.end().seconds() > focus) {
      first = i;
      break;
    }
  // With 100 words and a limit of 40, a focus on word 50 shows words 30 to 69; a focus on word 95
  // would start at 75 but is pulled back to 60.
  size_t start = first > limit / 2 ? first - limit / 2 : 0;
  // Stay full at the end of the context.
  start = std::min(start, words.size() > limit ? words.size() - limit : 0);
  size_t end = std::min(words.size(), start + limit);
  std::string text;
  for (size_t i = start; i < end; ++i) {
    if (!text.empty()) text += ' ';
    text += words[i].text;
  }
  if (text.empty()) return "";
  if (start > 0) text = "…" + text;
  if (end < words.size()) text += "…";
  return text;
}

JSONValue forEditor(const ReviewComment& note) {
  // The copy loses its words before encoding; the excerpt and count below still read the original.
  ReviewComment copy = note;
  copy.transcriptContext.clear();
  bool wholeCut = !note.range && !note.time;
  if (wholeCut) copy.anchors.clear();
  JSONValue value = encode(copy);
  if (wholeCut) {
    value.erase("anchors");
    value["anchored"] = "the whole cut";
  }
  value["transcriptContext"] =
      JSONValue{{"excerpt", transcriptExcerpt(note, 40)}, {"wordCount", note.transcriptContext.size()}};
  return value;
}

}  // namespace korvessan::EditorNoteForm
