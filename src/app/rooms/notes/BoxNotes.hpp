#pragma once

// Notes on a box of the picture: making one where the box layer's drag ends,
// moving the selected note's box, the number the next note gets, and the
// symbol of a note's anchor.

#include "app/models/FilmModel.hpp"

#include <cstdint>
#include <string>

namespace korvessan::BoxNotes {

// A box note at the playhead (never past the last frame), opened for writing;
// undo drops it ("Draw a Box"). A refusal leaves the drawn box and the tool.
void markBox(FilmModel& model, const FractionRect& box);
// Ends a drag of the live box: a new note while the box tool is on (or
// `isNew`), else the selected note's box moves to it ("Move Box").
void finishBox(FilmModel& model, bool isNew);
// One past the highest number any note ever had, dropped notes included.
int64_t nextNoteNumber(const FilmModel& model);
// The symbol of a note's anchor.
std::string anchorIcon(const ReviewComment& note);

}  // namespace korvessan::BoxNotes
