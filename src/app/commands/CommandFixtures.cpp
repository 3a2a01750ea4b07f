/*
 * Builds two snapshot scenes of the shell window, one with the command palette open and one with
 * the shortcuts overlay. The film is made inside the lambda, so each call gets its own.
 */
#include "app/commands/CommandFixtures.hpp"

#include "app/commands/CommandPalette.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/fixtures/Fixtures.hpp"

namespace korvessan::CommandFixtures {

namespace {

// The main window at cut 3 in the cut room, the playhead in scene 2.
SnapshotScene overlay(bool palette) {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  if (palette) {
    // Set first: the palette reads its preset when it opens.
    CommandPreview::setQuery(*film, "lock");
    film->layers().setShowCommandMenu(true);
  } else {
    film->layers().setShowShortcuts(true);
  }
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl("qrc:/Korvessan/shell/ShellScene.qml");
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  // The property holds only a raw pointer; this shared one keeps the film alive with the scene.
  scene.models.push_back(film);
  return scene;
}

}  // namespace

SceneFrames frames() {
  return {
      {"49-command", [] { return overlay(true); }},
      {"50-shortcuts", [] { return overlay(false); }},
  };
}

}  // namespace korvessan::CommandFixtures
