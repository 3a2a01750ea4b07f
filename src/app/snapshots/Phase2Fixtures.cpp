/*
 * Merges six fixture sets into one in a fixed order, which decides whose builder is kept when
 * names clash.
 */
#include "app/snapshots/Phase2Fixtures.hpp"

#include "app/rooms/graphics/GraphicsFixtures.hpp"
#include "app/rooms/index/IndexFixtures.hpp"
#include "app/rooms/looks/LooksFixtures.hpp"
#include "app/rooms/made/MadeFixtures.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app/rooms/styles/StyleFixtures.hpp"

namespace korvessan::Phase2Fixtures {

SceneFrames frames() {
  SceneFrames frames;
  // Runs come first and styles last, so moving an entry can change which scene a shared name
  // draws.
  for (SceneFrames set : {RunsFixtures::frames(), IndexFixtures::frames(), LooksFixtures::frames(),
                          GraphicsFixtures::frames(), MadeFixtures::frames(), StyleFixtures::frames()})
    frames.merge(set);  // a name already present keeps its builder
  return frames;
}

}  // namespace korvessan::Phase2Fixtures
