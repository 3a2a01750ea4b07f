#pragma once

// The palette's and the shortcuts overlay's scenes over the sample film.

#include "app/fixtures/Fixtures.hpp"

namespace korvessan::CommandFixtures {

SceneFrames frames();

}  // namespace korvessan::CommandFixtures
