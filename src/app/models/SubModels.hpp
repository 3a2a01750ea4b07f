#pragma once

// The film window's footage index, looks, graphics and made-media state.
// What each reloads belongs to views not built yet; the film model already
// calls them when and in the order it must.

#include <QObject>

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

// The changes view's own state, kept with the film model.
class ChangesState : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  bool reelOpen() const { return reelOpen_; }
  void setReelOpen(bool value);
  bool lockingScenes() const { return lockingScenes_; }
  void setLockingScenes(bool value);
  const std::set<std::string>& sticky() const { return sticky_; }
  void setSticky(std::set<std::string> value);
  bool showAllAnswers() const { return showAllAnswers_; }
  void setShowAllAnswers(bool value);
  // The cuts popover under the titlebar's cut picker.
  bool cutsOpen() const { return cutsOpen_; }
  void setCutsOpen(bool value) {
    if (cutsOpen_ == value) return;
    cutsOpen_ = value;
    Q_EMIT cutsOpenChanged();
  }

Q_SIGNALS:
  void reelOpenChanged();
  void lockingScenesChanged();
  void stickyChanged();
  void showAllAnswersChanged();
  void cutsOpenChanged();

private:
  bool reelOpen_ = false;
  bool lockingScenes_ = false;
  std::set<std::string> sticky_;
  bool showAllAnswers_ = false;
  bool cutsOpen_ = false;
};

}  // namespace korvessan
