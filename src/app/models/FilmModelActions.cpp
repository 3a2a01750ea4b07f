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

// Changes are written to the store first and shown second: an action calls the store, then
// refresh() reads the result back into the fields the window observes, so the actions don't edit
// the held dailies or notes themselves. The flag and move actions go through simpleAction, which
// pairs each change with its undo step; deleting a scene builds its own step, while turnovers and
// the picture lock register none. Without a runtime there is no store to write, and each action
// decides what is left to do. The counts and blockers at the end are worked out from held state on
// each call. A latitude name other than "exact" or "free" counts as faithful.
Latitude latitudeNamed(const std::string& name) {
  if (name == "exact") return Latitude::exact;
  if (name == "free") return Latitude::free;
  return Latitude::faithful;
}

}  // namespace

// One road for the simple actions: the store call, the error line, a refresh,
// and the opposite step, which goes on the stack only when the store took the
// change (or, in a preview, when there is no store to ask).
void FilmModel::simpleAction(const std::string& undoName, const std::function<void(ProjectStore&)>& call,
                             std::function<void(FilmModel&)> opposite) {
  if (runtime_) {
    const bool done = tryStore(*this, [&] { call(runtime_->store()); });
    // Runs after a refused change too, so the window shows what the store holds before the early
    // return skips the undo step.
    refresh(true);
    if (!done) return;
  }
  registerUndo(undoName, std::move(opposite));
}

// The store call may capture by reference because it runs before simpleAction returns; the undo
// step outlives this call, so it holds copies. Undoing runs this same method with the flag turned
// round, which registers the reverse step in its turn.
void FilmModel::setCircle(const std::string& assetID, bool circled) {
  simpleAction(
      circled ? "Circle Take" : "Uncircle Take",
      [&](ProjectStore& store) { store.dailies().setCircle(assetID, circled); },
      [assetID, circled](FilmModel& model) { model.setCircle(assetID, !circled); });
}

void FilmModel::setUnusable(const std::string& assetID, bool unusable) {
  simpleAction(
      unusable ? "Mark Not Usable" : "Mark Usable",
      [&](ProjectStore& store) { store.dailies().setUnusable(assetID, unusable); },
      [assetID, unusable](FilmModel& model) { model.setUnusable(assetID, !unusable); });
}

void FilmModel::lockScene(const std::string& id, bool locked) {
  simpleAction(
      locked ? "Lock Scene" : "Unlock Scene", [&](ProjectStore& store) { store.directing().lockScene(id, locked); },
      [id, locked](FilmModel& model) { model.lockScene(id, !locked); });
}

void FilmModel::moveTake(const std::string& assetID, const std::optional<std::string>& sceneID) {
  // Read before the store call, since the refresh inside simpleAction brings in the new scene.
  // Moving a take from scene A to B keeps A here; the undo step then moves it back to A and
  // records B the same way. An empty value is kept and handed back like any other.
  const std::optional<std::string> before = dailies_.take(assetID).sceneID;
  simpleAction(
      "Move Take", [&](ProjectStore& store) { store.dailies().setTakeScene(assetID, sceneID); },
      [assetID, before](FilmModel& model) { model.moveTake(assetID, before); });
}

// Does not use simpleAction, because undo needs the scene and takes that the store hands back on
// deletion. A failure sets the error line and leaves both selection and undo stack alone.
void FilmModel::deleteScene(const std::string& id) {
  if (!runtime_) return;
  DailiesStore::DeletedScene deleted;
  try {
    deleted = runtime_->store().dailies().deleteScene(id);
  } catch (const std::exception& e) {
    setError(std::string(e.what()));
    return;
  }
  // The selection moves on only if it pointed at the deleted scene. The held dailies have not been
  // refreshed yet and may still list that scene, so it is filtered out by id. The lowest number
  // left wins: deleting 1 from scenes 3, 1, 2 selects 2, and deleting the last scene clears the
  // selection.
  if (selectedSceneID_ == id) {
    std::vector<DailiesScene> others;
    for (const auto& s : dailies_.scenes)
      if (s.id != id) others.push_back(s);
    std::stable_sort(others.begin(), others.end(),
                     [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
    setSelectedSceneID(others.empty() ? std::nullopt : std::optional(others.front().id));
  }
  refresh(true);
  // The step carries its own copy of the scene and its takes, as the store no longer lists them
  // when undo runs.
  registerUndo("Delete Scene", [deleted](FilmModel& model) {
    if (model.runtime_) {
      tryStore(model, [&] { model.runtime_->store().dailies().restoreScene(deleted.scene, deleted.takes); });
      model.refresh(true);
    }
    model.setSelectedSceneID(deleted.scene.id);
  });
}

void FilmModel::turnOver(Latitude latitude, bool waitForOK) {
  std::vector<std::string> noteIDs;
  for (const auto& n : readyNotes()) noteIDs.push_back(n.id);
  const EditorPreferences prefs = editor_->editorPreferences();
  // Read before anything changes: the answers the director hands over unseen.
  const std::vector<ReviewComment> unseen = unreviewedAnswers();
  if (runtime_) {
    tryStore(*this, [&] {
      runtime_->store().directing().updateDirectingState("Updated the editor's instructions",
                                                         [&](DirectingState& state) {
                                                           state.latitude = latitude;
                                                           state.waitForOK = waitForOK;
                                                           state.preferences = prefs;
                                                         });
    });
    refresh(true);
    // Looked up after the refresh, so the turnover names the cut and sequence as they stand once
    // the instructions are saved. Either may be missing and is then passed as empty.
    const auto cut = watchedCut();
    const auto shown = sequence();
    const bool turned = tryStore(*this, [&] {
      runtime_->store().turnovers().turnOver(noteIDs, "notes", latitude, waitForOK,
                                             cut ? std::optional(cut->id) : std::nullopt,
                                             shown ? std::optional(shown->id) : std::nullopt);
    });
    refresh(true);
    // A refused turnover accepts nothing: the answers stay for the director.
    if (turned)
      for (const auto& n : unseen) {
        // Each answer is accepted in its own call, so one refusal does not stop the rest. The loop
        // walks a separate copy, which the refreshes cannot disturb.
        tryStore(*this, [&] { runtime_->store().turnovers().acceptAnswer(n.id); });
        refresh(true);
      }
  }
  setSheet(std::nullopt);
}

// Saves the editor's preferences before asking, then sends a turnover of kind "assembly" with no
// notes, no cut and no wait for an OK. Its latitude comes from the interface preference, not from
// a caller as in turnOver.
void FilmModel::assembleFromCircles() {
  const EditorPreferences prefs = editor_->editorPreferences();
  if (!runtime_) return;
  tryStore(*this, [&] {
    runtime_->store().directing().updateDirectingState("Updated the editor's instructions",
                                                       [&](DirectingState& state) { state.preferences = prefs; });
  });
  refresh(true);
  const auto shown = sequence();
  tryStore(*this, [&] {
    runtime_->store().turnovers().turnOver({}, "assembly", latitudeNamed(defaultLatitude()), false, std::nullopt,
                                           shown ? std::optional(shown->id) : std::nullopt);
  });
  refresh(true);
}

void FilmModel::lockPicture() {
  if (runtime_) {
    const auto cut = watchedCut();
    tryStore(*this,
             [&] { runtime_->store().directing().lockPicture(cut ? std::optional(cut->id) : std::nullopt, true); });
    refresh(true);
  }
  setSheet(std::nullopt);
  go(Room::finish, false);
}

// An empty list means nothing stands in the way, since a count of zero adds no line. Two open
// notes, no questions and one inbox note give "2 notes still open" and "1 outside notes waiting".
std::vector<std::string> FilmModel::picturelockBlockers() const {
  std::vector<std::string> blockers;
  const auto open = std::count_if(notes_.begin(), notes_.end(), [](const ReviewComment& n) {
    const NoteState state = n.lifecycle();
    // Inbox notes are left out here because the inbox has a line of its own below.
    return n.visibleToEditor() && state != NoteState::accepted && state != NoteState::dropped && !n.inInbox();
  });
  if (open > 0) blockers.push_back(std::to_string(open) + " notes still open");
  if (const auto asked = openQuestions().size(); asked > 0)
    blockers.push_back(std::to_string(asked) + " questions waiting");
  if (const auto outside = inbox().size(); outside > 0)
    blockers.push_back(std::to_string(outside) + " outside notes waiting");
  return blockers;
}

int FilmModel::circledCount() const {
  return int(std::count_if(dailies_.takes.begin(), dailies_.takes.end(),
                           [](const auto& entry) { return entry.second.circled; }));
}

// A take that is both suggested and circled counts as circled only, so no take is in both totals.
int FilmModel::suggestedCount() const {
  return int(std::count_if(dailies_.takes.begin(), dailies_.takes.end(), [](const auto& entry) {
    return entry.second.suggestion.has_value() && !entry.second.circled;
  }));
}

// Without a project, the names are worked out from the dailies and an empty asset list.
std::vector<FootageName> FilmModel::footageNames() const {
  return FootageNames::all(dailies_, project_ ? project_->assets : std::vector<MediaAsset>{});
}

}  // namespace korvessan
