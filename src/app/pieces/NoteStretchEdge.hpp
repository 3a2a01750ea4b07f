#pragma once

namespace korvessan {

class FilmModel;

// The i and o keys: the start (or the end) of the selected note's stretch
// to the playhead, or a new stretch from the playhead.
void setStretchEdge(FilmModel& film, bool start);

}  // namespace korvessan
