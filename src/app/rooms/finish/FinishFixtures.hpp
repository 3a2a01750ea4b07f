#pragma once

// The finishing scenes: the sample film's scenes being locked in the cut
// room, and the lock-picture sheet over it.

#include "app/models/FilmModel.hpp"
#include "app/snapshots/Fixtures.hpp"

#include <memory>

namespace korvessan::FinishFixtures {

SceneFrames frames();

// Cut 4 with every answer accepted, the lock stage on and scene 5 locked.
std::unique_ptr<FilmModel> lockingScenes();
// The same film with the lock-picture sheet open.
std::unique_ptr<FilmModel> lock();
// Picture locked on cut 4 and the Deliver sheet open.
std::unique_ptr<FilmModel> exporting();

}  // namespace korvessan::FinishFixtures
