#pragma once

// The shell's scenes: the film window over the sample film, and the film
// window with its right-click menus open, and the editor's status popover
// laid over the window.

#include "app/fixtures/SnapshotScene.hpp"

namespace korvessan::SystemFixtures {

SceneFrames frames();

}  // namespace korvessan::SystemFixtures
