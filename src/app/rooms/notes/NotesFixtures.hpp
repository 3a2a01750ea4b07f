#pragma once

// The notes room's scenes: the sample film with its notes sheet beside the
// picture, in the states the notes views are drawn in.

#include "app/snapshots/SnapshotScene.hpp"

namespace korvessan::NotesFixtures {

SceneFrames frames();

}  // namespace korvessan::NotesFixtures
