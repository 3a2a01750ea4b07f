#include "app/snapshots/TestScenes.hpp"

#include "app/fixtures/Fixtures.hpp"
#include "app/rooms/index/IndexFixtures.hpp"

namespace korvessan::TestScenes {

SceneFrames frames() {
  SceneFrames frames{{"library-add-tip",
                      [] {
                        // The pointer rests on "Add Sounds or Images…": its help shows.
                        SnapshotScene s = LibraryFixtures::library({});
                        s.pointer = QPointF(614, 28);
                        return s;
                      }},
                     {"library-folder-tip", [] {
                        // The pointer rests on the folder button beside it.
                        SnapshotScene s = LibraryFixtures::library({});
                        s.pointer = QPointF(676, 28);
                        return s;
                      }}};
  frames.merge(IndexFixtures::fewShotsFrames());
  return frames;
}

}  // namespace korvessan::TestScenes
