#include "app/rooms/settings/SettingsFixtures.hpp"

namespace korvessan::SettingsFixtures {

SceneFrames frames() {
  return {{"54-settings-engines", [] {
             SnapshotScene s;
             s.size = QSizeF(940, 1651);
             s.view = QUrl("qrc:/Korvessan/rooms/settings/EnginesServicesScene.qml");
             return s;
           }}};
}

}  // namespace korvessan::SettingsFixtures
