#include "app/snapshots/TestScenes.hpp"

#include "app/snapshots/Fixtures.hpp"

namespace korvessan::TestScenes {

SceneFrames frames() {
  return {{"library-add-tip", [] {
             // The pointer rests on "Add Sounds or Images…": its help shows.
             SnapshotScene s = LibraryFixtures::library({});
             s.pointer = QPointF(614, 28);
             return s;
           }}};
}

}  // namespace korvessan::TestScenes
