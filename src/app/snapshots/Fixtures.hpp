#pragma once

// What the rooms' and the kit's fixtures draw with: the scene they hand the
// runner, the sample film they show and what one room's fixtures lend
// another. Fixtures reach the snapshots and one another through this header
// only, so the runner above them is never included from below.

#include "app/snapshots/SampleFilm.hpp"
#include "app/snapshots/SharedFixtures.hpp"
#include "app/snapshots/SnapshotScene.hpp"
