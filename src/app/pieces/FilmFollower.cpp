/*
 * Holds one film without owning it and passes its derivedChanged on as changed; the old film's
 * link is cut first, so only one film is heard.
 */
#include "app/pieces/FilmFollower.hpp"

#include "app/models/FilmModel.hpp"

namespace korvessan {

QObject* FilmFollower::filmObject() const {
  return film_.data();
}

void FilmFollower::setFilmObject(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &FilmFollower::changed);
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

}  // namespace korvessan
