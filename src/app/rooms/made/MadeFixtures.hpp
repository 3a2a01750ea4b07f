#pragma once

// The made-media scenes: the card of a made shot whose check found faults,
// alone on the window's ground.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>

namespace korvessan::MadeFixtures {

SceneFrames frames();

// Made once a process.
const MadeRecord& pianoBed();
const MadeRecord& duskShot();

}  // namespace korvessan::MadeFixtures
