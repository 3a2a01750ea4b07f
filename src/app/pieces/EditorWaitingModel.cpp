/*
 * Turns a film's editor pill into one ready flag. Each derivedChanged of the followed film goes
 * out again as changed, and ready reads the pill afresh at every call, so no answer is kept here.
 */
#include "app/pieces/EditorWaitingModel.hpp"

#include "app/models/FilmModel.hpp"

namespace korvessan {

EditorWaitingModel::EditorWaitingModel(QObject* parent) : QObject(parent) {}

QObject* EditorWaitingModel::film() const {
  return film_.data();
}

void EditorWaitingModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  // An object that is no FilmModel casts to null and clears the film.
  if (model == film_) return;
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) links_.push_back(connect(model, &FilmModel::derivedChanged, this, &EditorWaitingModel::changed));
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

bool EditorWaitingModel::readyFor(const EditorPillState& pill) {
  // The ready-to-log state shares the case with other words.
  return pill.kind == EditorPillState::Case::readyToCut && pill.text == "Ready to cut";
}

bool EditorWaitingModel::ready() const {
  return film_ && readyFor(film_->queries().pill());
}

}  // namespace korvessan
