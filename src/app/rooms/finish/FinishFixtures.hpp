#pragma once

// The finishing scenes: the sample film's scenes being locked in the cut
// room, the lock-picture sheet over it, the finish room's checklist, the
// Deliver sheet before and after its checks, and the delivered files.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>
#include <set>
#include <vector>

namespace korvessan::FinishFixtures {

SceneFrames frames();

// The finishing list the finish scenes show.
const std::vector<FinishingItem>& sampleFinishing();
// Locks exactly the dailies scenes numbered in `numbers`, one change a scene.
void lock(FilmModel& model, const std::set<int>& numbers);
// The finish room on cut 4 with every scene and the picture locked.
std::unique_ptr<FilmModel> finishing();
// The same after a delivery of four files.
std::unique_ptr<FilmModel> delivered();

// Cut 4 with every answer accepted, the lock stage on and scene 5 locked.
std::unique_ptr<FilmModel> lockingScenes();
// The same film with the lock-picture sheet open.
std::unique_ptr<FilmModel> lock();

}  // namespace korvessan::FinishFixtures
