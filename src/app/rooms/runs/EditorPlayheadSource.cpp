/*
 * Follows one film and works its playhead out afresh on every read, so changed only has to tell
 * bindings to read again.
 */
#include "app/rooms/runs/EditorPlayheadSource.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/FollowEditorRuns.hpp"

namespace korvessan {

EditorPlayheadSource::EditorPlayheadSource(QObject* parent) : QObject(parent) {}

QObject* EditorPlayheadSource::film() const {
  return film_.data();
}

void EditorPlayheadSource::setFilm(QObject* film) {
  if (!followEditorRuns(film, film_, links_, this, &EditorPlayheadSource::changed)) return;
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QVariant EditorPlayheadSource::value() const {
  // The QPointer turns null when the film is destroyed, which gives an empty value.
  return film_ ? of(*film_) : QVariant();
}

QVariant EditorPlayheadSource::of(const FilmModel& film) {
  if (film.screenings().watchingCut()) return {};
  const auto line = film.runs().playhead();
  // Tests that a time is present, not its size, so 0 still counts.
  if (!line || !line->time) return {};
  QVariantMap m;
  m["time"] = *line->time;
  m["at"] = line->at;
  m["hold"] = film.isPreview();
  return m;
}

}  // namespace korvessan
