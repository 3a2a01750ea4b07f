#pragma once

// The director's own actions on the film: turning over, the assembly from the
// circled takes, circling and setting takes aside, locking, moving and
// deleting scenes, locking the picture, saving the brief and naming the film. Each store
// change runs as one undo step. Owned by the film model and reached as
// `film.director()`; it keeps no state of its own.

#include "core/directing/Brief.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/directing/FootageNames.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class ProjectStore;

class FilmDirector {
public:
  explicit FilmDirector(FilmModel& film) : film_(film) {}

  void turnOver(Latitude latitude, bool waitForOK);
  void assembleFromCircles();
  void setCircle(const std::string& assetID, bool circled);
  void setUnusable(const std::string& assetID, bool unusable);
  void lockScene(const std::string& id, bool locked);
  // None takes the take out of every scene.
  void moveTake(const std::string& assetID, const std::optional<std::string>& sceneID);
  void deleteScene(const std::string& id);
  void lockPicture();
  // Why picture cannot lock yet, in display order.
  std::vector<std::string> picturelockBlockers() const;
  int circledCount() const;
  // Takes the editor suggests circling that are not circled yet.
  int suggestedCount() const;
  std::vector<FootageName> footageNames() const;
  // Saves the brief, reshaping the film first when its shape changed;
  // answers the note the shape change wrote, if any, and in `stored` whether
  // the store took the brief (FilmDirectorBrief.cpp).
  std::optional<std::string> saveBrief(const Brief& brief, bool fill, bool* stored = nullptr);
  // Gives the film the name, trimmed, as one undo step; an empty name or the
  // one it has changes nothing. The films list learns the new name.
  void renameFilm(const std::string& name);

private:
  void simpleAction(const std::string& undoName, const std::function<void(ProjectStore&)>& call,
                    std::function<void(FilmModel&)> opposite);

  FilmModel& film_;
};

}  // namespace korvessan
