/*
 * Turns the sheet's fields into one learning request. The static check decides whether link, file
 * and request are enough, and the instance check feeds it the current fields. Learning repeats
 * that check before handing over to FilmLearning, then clears the film's sheet, as cancelling
 * does.
 */
#include "app/rooms/library/LearnTechnique.hpp"

#include "app/models/FilmModel.hpp"
#include "app/rooms/library/FilmLearning.hpp"

#include <QFileInfo>

namespace korvessan {

void LearnTechnique::setFilm(FilmModel* film) {
  if (film == film_) return;
  film_ = film;
  Q_EMIT changed();
}

QString LearnTechnique::fileName() const {
  return file_.isEmpty() ? QString() : QFileInfo(file_.toLocalFile()).fileName();
}

bool LearnTechnique::ready(const QString& link, bool hasFile, const QString& ask) {
  return (hasFile || link.toLower().startsWith(u"http")) && !ask.trimmed().isEmpty();
}

bool LearnTechnique::ready() const {
  return ready(link_, !file_.isEmpty(), ask_);
}

void LearnTechnique::learn() {
  if (!film_ || !ready()) return;
  std::optional<std::filesystem::path> file;
  // A chosen file wins over a link typed as well: the link is still passed on, but it is used only
  // when this stays empty.
  if (!file_.isEmpty()) file = std::filesystem::path(file_.toLocalFile().toStdString());
  FilmLearning::learnTechnique(*film_, link_.toStdString(), file, ask_.trimmed().toStdString());
  film_->state().setSheet(std::nullopt);
}

void LearnTechnique::cancel() {
  if (film_) film_->state().setSheet(std::nullopt);
}

}  // namespace korvessan
