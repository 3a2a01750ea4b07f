#pragma once

// The palette's and the shortcuts overlay's scenes over the sample film.

#include "app/snapshots/Fixtures.hpp"

namespace korvessan::CommandFixtures {

SceneFrames frames();

}  // namespace korvessan::CommandFixtures
