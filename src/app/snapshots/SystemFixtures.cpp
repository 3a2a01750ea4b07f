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

}  // namespace

SceneFrames frames() {
  return {
      {"00-shell", [] { return filmWindow(Room::cut, "ShellScene.qml"); }},
      {"53-menus", [] { return filmWindow(Room::cut, "MenusScene.qml"); }},
      {"53b-film-menu", [] { return filmWindow(Room::cut, "FilmMenuScene.qml"); }},
  };
}

}  // namespace korvessan::SystemFixtures
