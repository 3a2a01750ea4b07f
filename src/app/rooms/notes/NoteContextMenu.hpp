#pragma once

// A note's right-click menu as data: play, write or reply, its kind, copies,
// its answer, its box and removing it. Built afresh when the menu opens.

#include "app/kit/GateMenuEntry.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/model/ReviewComment.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace NoteContextMenu {
std::vector<GateMenuEntry> entries(FilmModel& model, const ReviewComment& note, CopyText copy = {});
// "korvessan://film/<project id or film>/note/<number>".
std::string link(const FilmModel& model, const ReviewComment& note);
// The note's kind is changed in the store (no undo), or the draft's while
// it is being written; the film then reloads.
void setKind(FilmModel& model, const ReviewComment& note, std::optional<NoteKind> kind);
}  // namespace NoteContextMenu

}  // namespace korvessan
