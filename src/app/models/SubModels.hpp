#pragma once

// The film window's looks state, and the footage index (FootageIndexModel.hpp);
// graphics and made media have files of their own.
// What each reloads belongs to views not built yet; the film model already
// calls them when and in the order it must.

#include "app/models/FilmSubModel.hpp"
#include "app/models/FootageIndexModel.hpp"

#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvessan {

class FilmModel;

class LooksModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
};

}  // namespace korvessan
