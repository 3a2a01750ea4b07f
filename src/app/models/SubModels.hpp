#pragma once

// The film window's footage index, looks, graphics and made-media state.
// What each reloads belongs to views not built yet; the film model already
// calls them when and in the order it must.

#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvessan {

class FilmModel;

struct IndexProgress {
  int done = 0;
  int total = 0;
  friend bool operator==(const IndexProgress&, const IndexProgress&) = default;
};

class FilmSubModel : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Brings the state up to date with the film; nothing to read yet.
  void refresh(FilmModel& film);

Q_SIGNALS:
  void refreshed();
};

// No analysis of the footage runs yet, so nothing is ever looking or listening.
class FootageIndexModel : public FilmSubModel {
  Q_OBJECT
public:
  using FilmSubModel::FilmSubModel;
  std::optional<IndexProgress> looking() const { return std::nullopt; }
  std::optional<IndexProgress> listening() const { return std::nullopt; }
};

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
