/*
 * Holds the wording and the choice to learn from the film until make hands both to the film's
 * runs, which report whether the style run was accepted.
 */
#include "app/rooms/styles/MakeStyle.hpp"

#include "app/models/FilmModel.hpp"
#include "core/text/Unicode.hpp"

namespace korvessan {

QObject* MakeStyleModel::film() const {
  return film_.data();
}

void MakeStyleModel::setFilm(QObject* film) {
  film_ = qobject_cast<FilmModel*>(film);
  Q_EMIT changed();
}

void MakeStyleModel::setRequest(const QString& request) {
  if (request == request_) return;
  request_ = request;
  Q_EMIT changed();
}

void MakeStyleModel::setFromFilm(bool on) {
  if (on == fromFilm_) return;
  fromFilm_ = on;
  Q_EMIT changed();
}

bool MakeStyleModel::hasCuts() const {
  return film_ && !film_->cuts().empty();
}

QString MakeStyleModel::learnLabel() const {
  if (!hasCuts()) return {};
  return QString::fromStdString("Learn from how " + film_->cuts().back().name + " is cut");
}

// A film with cuts can be asked without any words; one without cuts needs a request that is more
// than white space.
bool MakeStyleModel::canMake() const {
  return film_ && (hasCuts() || !text::trimmed(request_.toStdString()).empty());
}

bool MakeStyleModel::make() {
  if (!canMake()) return false;
  const std::string request = text::trimmed(request_.toStdString());
  // The choice to learn starts out on even for a film without cuts, so it is combined with hasCuts
  // here.
  if (film_->runs().makeStyle(film_->runsLink(), request, fromFilm_ && hasCuts(), {})) return true;
  failed_ = true;
  Q_EMIT changed();
  return false;
}

}  // namespace korvessan
