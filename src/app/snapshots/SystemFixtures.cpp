#include "app/snapshots/SystemFixtures.hpp"

#include "app/snapshots/SampleFilm.hpp"

namespace korvessan::SystemFixtures {

namespace {

SnapshotScene filmWindow(Room room, const char* view) {
  std::shared_ptr<FilmModel> film = SampleFilm::make(room);
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl(QString("qrc:/Korvessan/shell/") + view);
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(film);
  return scene;
}

// The director approved the read-back of turnover 2 and cut 3 came back.
SnapshotScene popover() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  auto readBack = SampleFilm::sampleReadBack();
  if (readBack.size() > 5) readBack.resize(5);
  Turnover turnover("turnover-2", 2, "notes", {"note-1", "note-2"}, 8, std::string("cut-2"),
                    std::string("sequence-main"), Latitude::faithful, true, TurnoverState::delivered,
                    std::move(readBack), true, {}, std::string("cut-3"), SampleFilm::localTime(2026, 10, 26, 13, 50),
                    SampleFilm::localTime(2026, 10, 26, 13, 58));
  film->state().setTurnovers({std::move(turnover)});
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl("qrc:/Korvessan/rooms/system/EditorPopoverScene.qml");
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(film);
  return scene;
}

}  // namespace

SceneFrames frames() {
  return {
      {"00-shell", [] { return filmWindow(Room::cut, "ShellScene.qml"); }},
      {"41-agent-popover", popover},
      {"53-menus", [] { return filmWindow(Room::cut, "MenusScene.qml"); }},
      {"53b-film-menu", [] { return filmWindow(Room::cut, "FilmMenuScene.qml"); }},
  };
}

}  // namespace korvessan::SystemFixtures
