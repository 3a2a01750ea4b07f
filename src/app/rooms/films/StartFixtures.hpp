#pragma once

// The scenes of the first minutes with the program: the films screen empty,
// full and with films that have no picture yet, the brand mark alone, and a
// film window showing a tall cut.

#include "app/models/FilmModel.hpp"
#include "app/models/FilmSummary.hpp"
#include "app/snapshots/Fixtures.hpp"

#include <vector>

namespace korvessan::StartFixtures {

SceneFrames frames();

// The two fixed lists the films screen shows.
std::vector<FilmSummary> films();
std::vector<FilmSummary> filmsWithoutPictures();

// The sample film as a just-made film: the dailies room, no kept cuts, no
// notes and an empty timeline.
std::shared_ptr<FilmModel> newFilm();

}  // namespace korvessan::StartFixtures
