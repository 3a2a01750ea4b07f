#include "app/rooms/system/SceneTracker.hpp"

#include "app/models/FilmModel.hpp"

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
  if (film) {
    moved_ = connect(&film->playback(), &FilmPlayback::positionChanged, this, &SceneTracker::recompute);
    changed_ = connect(film, &FilmModel::derivedChanged, this, &SceneTracker::recompute);
  }
  recompute();
}

void SceneTracker::recompute() {
  std::optional<std::string> now = film_ ? sceneAt(*film_, film_->playback().position()) : std::nullopt;
  if (now == sceneID_) return;
  sceneID_ = std::move(now);
  Q_EMIT sceneChanged();
}

}  // namespace korvessan
