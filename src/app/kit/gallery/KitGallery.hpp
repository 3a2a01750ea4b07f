#pragma once

#include "app/fixtures/Fixtures.hpp"

namespace korvessan::KitGallery {

// The kit's own scenes: tokens, surfaces, buttons, controls and the chrome
// mark, each control at rest, selected and disabled.
SceneFrames frames();

}  // namespace korvessan::KitGallery
