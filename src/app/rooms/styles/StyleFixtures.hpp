#pragma once

// The styles scenes: keeping an answer's rule, making a style from videos
// over the cut room, and the brief's list of styles.

#include "app/models/FilmModel.hpp"
#include "app/snapshots/Fixtures.hpp"

#include <memory>

namespace korvessan::StyleFixtures {

SceneFrames frames();

// The cut room after note 1's answer was accepted with a rule to keep in the
// house style, the film cut in "Desk + Screen".
std::unique_ptr<FilmModel> answered();

}  // namespace korvessan::StyleFixtures
