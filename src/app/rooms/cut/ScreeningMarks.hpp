#pragma once

// A screening's marks undone and redone: the note dropped or restored in the
// film's store, its id leaving or rejoining the screening's marks; each
// registers the other as one "Mark" step, without end.

#include <string>

namespace korvessan {

class FilmModel;

namespace ScreeningMarks {

void undo(FilmModel& film, const std::string& id);
void redo(FilmModel& film, const std::string& id);

}  // namespace ScreeningMarks
}  // namespace korvessan
