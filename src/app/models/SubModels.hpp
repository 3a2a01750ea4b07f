#pragma once

// The film window's looks, graphics and made-media state, and the footage
// index (FootageIndexModel.hpp).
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

class GraphicsModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
  // The note whose words are being made; the graphics views are not built.
  std::optional<std::string> wordsNoteID() const { return std::nullopt; }
};

class MadeModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
};

}  // namespace korvessan
