#include "app/rooms/system/SceneTracker.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/MenuState.hpp"

namespace korvessan {

SceneTracker::SceneTracker(QObject* parent) : QObject(parent) {}

std::optional<std::string> SceneTracker::sceneAt(const FilmModel& film, double seconds) {
  auto strip = film.queries().stripScene(seconds);
  if (!strip) return std::nullopt;
  for (const auto& scene : film.dailies().scenes)
    if (scene.id == strip->id) return scene.id;
  return std::nullopt;
}

void SceneTracker::follow(FilmModel* film) {
  QObject::disconnect(moved_);
  QObject::disconnect(changed_);
  film_ = film;
  if (film_) {
    moved_ = connect(&film_->playback(), &FilmPlayback::positionChanged, this, &SceneTracker::recompute);
    changed_ = connect(film_, &FilmModel::derivedChanged, this, &SceneTracker::recompute);
  }
  recompute();
}

void SceneTracker::recompute() {
  std::optional<std::string> now = film_ ? sceneAt(*film_, film_->playback().position()) : std::nullopt;
  // Written on every follow too (the state is silent when nothing changed),
  // so a window shown again puts its scene back; letting go clears it.
  if (film_) publishing_ = true;
  if (publishing_) MenuState::shared().setSceneID(now);
  if (!film_) publishing_ = false;
  if (now == sceneID_) return;
  sceneID_ = std::move(now);
  Q_EMIT sceneChanged();
}

}  // namespace korvessan
