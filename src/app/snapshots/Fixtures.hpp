#pragma once

// What the rooms' and the kit's fixtures draw with: the scene they hand the
// runner and the sample film they show. Fixtures reach the snapshots through
// this header only, so the runner above them is never included from below.

#include "app/snapshots/SampleFilm.hpp"
#include "app/snapshots/SnapshotScene.hpp"
