#pragma once

// The export jobs of a film that this process runs and that haven't ended:
// what a quit or a close of the film would cut short. Exports that an
// agent's tool server runs belong to that process and don't count.

#include "core/model/JobRecord.hpp"

#include <vector>

namespace korvessan {

class FilmModel;

// In the film's job order; empty without a film.
std::vector<JobRecord> runningExports(const FilmModel* film);

}  // namespace korvessan
