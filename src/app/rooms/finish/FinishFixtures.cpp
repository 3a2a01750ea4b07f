#include "app/rooms/finish/FinishFixtures.hpp"

#include "app/rooms/changes/ChangesFixtures.hpp"

namespace korvessan::FinishFixtures {

namespace {

SnapshotScene windowScene(std::unique_ptr<FilmModel> made) {
  std::shared_ptr<FilmModel> film = std::move(made);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/finish/FinishScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.models.push_back(film);
  return s;
}

}  // namespace

std::unique_ptr<FilmModel> lockingScenes() {
  auto film = ChangesFixtures::changesFilm();
  for (int64_t n = 1; n <= 7; ++n) ChangesFixtures::accept(*film, n);
  film->state().setDailies(SampleFilm::dailies(true));
  film->changes().setLockingScenes(true);
  const auto strip = film->queries().stripScenes();
  for (const auto& s : strip)
    if (!s.passage && s.number == 3) {
      film->changes().setLockSceneID(s.id);
      film->changes().setLockAnchorID(s.id);
      film->playback().setPosition(s.start + 2);
    }
  return film;
}

std::unique_ptr<FilmModel> lock() {
  auto film = lockingScenes();
  film->changes().setLockingScenes(false);
  film->state().setSheet(ActiveSheet::lockPicture);
  return film;
}

std::unique_ptr<FilmModel> exporting() {
  auto film = lock();
  DirectingState state = film->directing();
  state.pictureLocked = true;
  state.pictureLockedCutID = SampleFilm::cut4().id;
  film->state().setDirecting(std::move(state));
  film->state().setSheet(ActiveSheet::deliver);
  return film;
}

SceneFrames frames() {
  return {
      {"34-lock-scenes", [] { return windowScene(lockingScenes()); }},
      {"35-lock-picture", [] { return windowScene(lock()); }},
      {"37-export", [] { return windowScene(exporting()); }},
  };
}

}  // namespace korvessan::FinishFixtures
