#pragma once

// Scenes the tests draw beyond the views' own sets: a view caught in a moment
// its own set doesn't show (a help text under a resting pointer, a take of one
// or two shots). The registry
// merges them after every view's set, so they never take a view's name.

#include "app/fixtures/SnapshotScene.hpp"

namespace korvessan::TestScenes {

SceneFrames frames();

}  // namespace korvessan::TestScenes
