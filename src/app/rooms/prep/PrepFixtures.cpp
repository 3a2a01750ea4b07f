#include "app/rooms/prep/PrepFixtures.hpp"

namespace korvessan::PrepFixtures {

namespace {

SnapshotScene boards() {
  return SnapshotScene{QSizeF(1240, 200), QUrl("qrc:/Korvessan/rooms/prep/BoardsRow.qml"), {}, {}};
}

}  // namespace

SceneFrames frames() {
  return {
      {"zz-boards", &boards},
  };
}

}  // namespace korvessan::PrepFixtures
