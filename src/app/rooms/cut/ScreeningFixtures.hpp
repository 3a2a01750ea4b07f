#pragma once

// The screening's scenes: the sample film in the middle of a watch-through
// with its first marks, quiet, just marked, and back at the notes after.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>

namespace korvessan::ScreeningFixtures {

// The sample film screening cut 3 with its first `marks` marks (1 to 4) as
// the film's only notes, the playhead at `at` and playing.
std::unique_ptr<FilmModel> screening(int marks, double at);

SceneFrames frames();

}  // namespace korvessan::ScreeningFixtures
