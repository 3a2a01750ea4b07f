#pragma once

// The scenes of the two prep rooms.

#include "app/snapshots/Fixtures.hpp"

namespace korvessan::PrepFixtures {

SceneFrames frames();

}  // namespace korvessan::PrepFixtures
