// The director's film-wide actions: turning notes over, asking for the
// assembly, the dailies and lock actions with their undo steps, locking
// picture and what keeps it from locking, and saving the brief.

#include "app/models/FilmModel.hpp"
#include "core/directing/FootageNames.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>
#include <functional>

namespace korvessan {

namespace {

// Any name other than "exact" and "free" gives faithful, so an unknown default still yields a
// usable latitude.
Latitude latitudeNamed(const std::string& name) {
  if (name == "exact") return Latitude::exact;
  if (name == "free") return Latitude::free;
  return Latitude::faithful;
}

}  // namespace

// One road for the simple actions: the store call, the error line, a refresh,
// and the opposite step, which goes on the stack only when the store took the
// change (or, in a preview, when there is no store to ask).
void FilmDirector::simpleAction(const std::string& undoName, const std::function<void(ProjectStore&)>& call,
                                std::function<void(FilmModel&)> opposite) {
  // The refresh runs whether or not the store took the change, so the film shows what the store
  // now holds. A refusal then returns before the undo step is registered.
  if (film_.runtime()) {
    const bool done = tryStore(film_, [&] { call(film_.runtime()->store()); });
    film_.refresh(true);
    if (!done) return;
  }
  film_.registerUndo(undoName, std::move(opposite));
}

// The store call runs at once and may capture by reference. The opposite runs later, so it holds
// copies and gets the model as an argument. It comes back through this method and so registers its
// own opposite in turn.
void FilmDirector::setCircle(const std::string& assetID, bool circled) {
  simpleAction(
      circled ? "Circle Take" : "Uncircle Take",
      [&](ProjectStore& store) { store.dailies().setCircle(assetID, circled); },
      [assetID, circled](FilmModel& model) { model.director().setCircle(assetID, !circled); });
}

// Works as setCircle does, on the mark that sets a take aside; the flag also picks the name of the
// undo step.
void FilmDirector::setUnusable(const std::string& assetID, bool unusable) {
  simpleAction(
      unusable ? "Mark Not Usable" : "Mark Usable",
      [&](ProjectStore& store) { store.dailies().setUnusable(assetID, unusable); },
      [assetID, unusable](FilmModel& model) { model.director().setUnusable(assetID, !unusable); });
}

void FilmDirector::lockScene(const std::string& id, bool locked) {
  simpleAction(
      locked ? "Lock Scene" : "Unlock Scene", [&](ProjectStore& store) { store.directing().lockScene(id, locked); },
      [id, locked](FilmModel& model) { model.director().lockScene(id, !locked); });
}

void FilmDirector::moveTake(const std::string& assetID, const std::optional<std::string>& sceneID) {
  // Read before the store call, because the refresh inside simpleAction replaces the old scene
  // with the new one. It is empty for a take that was in no scene, and undo then takes it out of
  // its scene again.
  const std::optional<std::string> before = film_.dailies().take(assetID).sceneID;
  simpleAction(
      "Move Take", [&](ProjectStore& store) { store.dailies().setTakeScene(assetID, sceneID); },
      [assetID, before](FilmModel& model) { model.director().moveTake(assetID, before); });
}

// Does not use simpleAction, because its undo needs what the store hands back: the scene and its
// takes as they were. Without a store there is nothing to restore from, so nothing happens.
void FilmDirector::deleteScene(const std::string& id) {
  if (!film_.runtime()) return;
  DailiesStore::DeletedScene deleted;
  try {
    deleted = film_.runtime()->store().dailies().deleteScene(id);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
    // Leaves before the selection moves, so a refused deletion changes neither the selection nor
    // the undo stack.
    return;
  }
  // The film has not been refreshed yet, so its list still holds the deleted scene and must be
  // filtered. With scenes 1, 2 and 3 and scene 1 deleted, the selection moves to 2; with no scene
  // left it is cleared.
  if (film_.layers().selectedSceneID() == id) {
    std::vector<DailiesScene> others;
    for (const auto& s : film_.dailies().scenes)
      if (s.id != id) others.push_back(s);
    // A stable sort keeps scenes that share a number in their listed order, so the choice is
    // predictable.
    std::stable_sort(others.begin(), others.end(),
                     [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
    film_.layers().setSelectedSceneID(others.empty() ? std::nullopt : std::optional(others.front().id));
  }
  film_.refresh(true);
  // The closure owns a copy of the deleted scene and takes, since by then the store no longer has
  // them. It selects the restored scene, whichever one was selected in the meantime.
  film_.registerUndo("Delete Scene", [deleted](FilmModel& model) {
    if (model.runtime()) {
      tryStore(model, [&] { model.runtime()->store().dailies().restoreScene(deleted.scene, deleted.takes); });
      model.refresh(true);
    }
    model.layers().setSelectedSceneID(deleted.scene.id);
  });
}

void FilmDirector::turnOver(Latitude latitude, bool waitForOK) {
  // The ready notes are fixed here by id, so the refreshes below can't change which ones are
  // handed over.
  std::vector<std::string> noteIDs;
  for (const auto& n : film_.queries().readyNotes()) noteIDs.push_back(n.id);
  const EditorPreferences prefs = film_.editor().editorPreferences();
  // Read before anything changes: the answers the director hands over unseen.
  const std::vector<ReviewComment> unseen = film_.queries().unreviewedAnswers();
  if (film_.runtime()) {
    // The standing instructions are written first and the film refreshed, so the cut and sequence
    // below are read from the film as it stands after that change.
    tryStore(film_, [&] {
      film_.runtime()->store().directing().updateDirectingState("Updated the editor's instructions",
                                                                [&](DirectingState& state) {
                                                                  state.latitude = latitude;
                                                                  state.waitForOK = waitForOK;
                                                                  state.preferences = prefs;
                                                                });
    });
    film_.refresh(true);
    const auto cut = film_.queries().watchedCut();
    const auto shown = film_.queries().sequence();
    const bool turned = tryStore(film_, [&] {
      // The watched cut and the shown sequence may both be missing and are then passed as empty.
      film_.runtime()->store().turnovers().turnOver(noteIDs, "notes", latitude, waitForOK,
                                                    cut ? std::optional(cut->id) : std::nullopt,
                                                    shown ? std::optional(shown->id) : std::nullopt);
    });
    film_.refresh(true);
    // A refused turnover accepts nothing: the answers stay for the director.
    if (turned)
      for (const auto& n : unseen) {
        // Each answer is accepted in its own guarded call, so one refusal doesn't keep the others
        // from being tried.
        tryStore(film_, [&] { film_.runtime()->store().turnovers().acceptAnswer(n.id); });
        film_.refresh(true);
      }
  }
  film_.state().setSheet(std::nullopt);
}

// An assembly is a turnover without notes or a watched cut, and it never waits for an OK. Only the
// preferences are written to the directing state; its stored latitude and waiting choice stay as
// they were. The kind "assembly" is the word editorRequest looks for when it words the request.
void FilmDirector::assembleFromCircles() {
  const EditorPreferences prefs = film_.editor().editorPreferences();
  if (!film_.runtime()) return;
  tryStore(film_, [&] {
    film_.runtime()->store().directing().updateDirectingState(
        "Updated the editor's instructions", [&](DirectingState& state) { state.preferences = prefs; });
  });
  film_.refresh(true);
  const auto shown = film_.queries().sequence();
  tryStore(film_, [&] {
    film_.runtime()->store().turnovers().turnOver({}, "assembly", latitudeNamed(film_.defaultLatitude()), false,
                                                  std::nullopt, shown ? std::optional(shown->id) : std::nullopt);
  });
  film_.refresh(true);
}

void FilmDirector::lockPicture() {
  if (film_.runtime()) {
    // The cut being watched is the one that gets locked; with none, the store is given an empty
    // id.
    const auto cut = film_.queries().watchedCut();
    tryStore(film_, [&] {
      film_.runtime()->store().directing().lockPicture(cut ? std::optional(cut->id) : std::nullopt, true);
    });
    film_.refresh(true);
  }
  film_.state().setSheet(std::nullopt);
  film_.rooms().go(Room::finish, false);
}

// Each line appears only when its count is above zero, so an empty list means nothing counted here
// stands in the way.
std::vector<std::string> FilmDirector::picturelockBlockers() const {
  std::vector<std::string> blockers;
  const auto open = std::count_if(film_.notes().begin(), film_.notes().end(), [](const ReviewComment& n) {
    const NoteState state = n.lifecycle();
    // Inbox notes are left out because the outside notes have a line of their own. Of four notes
    // visible to the editor, one accepted, one in the inbox and two in work, this counts 2.
    return n.visibleToEditor() && state != NoteState::accepted && state != NoteState::dropped && !n.inInbox();
  });
  if (open > 0) blockers.push_back(std::to_string(open) + " notes still open");
  if (const auto asked = film_.queries().openQuestions().size(); asked > 0)
    blockers.push_back(std::to_string(asked) + " questions waiting");
  if (const auto outside = film_.queries().inbox().size(); outside > 0)
    blockers.push_back(std::to_string(outside) + " outside notes waiting");
  return blockers;
}

int FilmDirector::circledCount() const {
  return int(std::count_if(film_.dailies().takes.begin(), film_.dailies().takes.end(),
                           [](const auto& entry) { return entry.second.circled; }));
}

// Circling a suggested take moves it from this count to circledCount: with three suggested and one
// of them circled, this gives 2.
int FilmDirector::suggestedCount() const {
  return int(std::count_if(film_.dailies().takes.begin(), film_.dailies().takes.end(), [](const auto& entry) {
    return entry.second.suggestion.has_value() && !entry.second.circled;
  }));
}

std::vector<FootageName> FilmDirector::footageNames() const {
  // Without a project the names are built from the dailies and an empty asset list.
  return FootageNames::all(film_.dailies(), film_.project() ? film_.project()->assets : std::vector<MediaAsset>{});
}

}  // namespace korvessan
