#pragma once

// A view model that reads a film's editor runs follows the film through here.

#include "app/models/FilmModel.hpp"
#include "app/models/FilmRunsLink.hpp"

#include <QPointer>

#include <vector>

namespace korvessan {

// Follows `film` (a FilmModel, or nothing) in place of `followed`: the
// receiver's `changed` runs on every change of the film's derived values and
// of its editor runs. False, with nothing changed, for the film followed now.
template <class Receiver>
bool followEditorRuns(QObject* film, QPointer<FilmModel>& followed, std::vector<QMetaObject::Connection>& links,
                      Receiver* receiver, void (Receiver::*changed)()) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == followed) return false;
  for (auto& link : links) QObject::disconnect(link);
  links.clear();
  followed = model;
  if (model) {
    links.push_back(QObject::connect(model, &FilmModel::derivedChanged, receiver, changed));
    links.push_back(QObject::connect(&model->runsLink(), &FilmRunsLink::editorRunsChanged, receiver, changed));
  }
  return true;
}

}  // namespace korvessan
