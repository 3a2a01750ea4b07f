// The director's controls over the film's editor: the standing preferences a
// turnover hands over, pause and resume, who edits, speed and quality, retry,
// and the request to paste into an agent session of the director's own.

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <functional>

namespace korvessan {

namespace {

// Needs an open store, so callers check the runtime first. A failure becomes the film's error text
// instead of reaching the caller, and the refresh follows either way.
void updateState(FilmModel& model, const std::string& summary, const std::function<void(DirectingState&)>& change) {
  try {
    model.runtime()->store().directing().updateDirectingState(summary, change);
  } catch (const std::exception& e) {
    model.setError(std::string(e.what()));
  }
  model.refresh(true);
}

std::vector<NoteKind> conflictOrder() {
  const std::string stored = AppPreferences::text("conflictOrder").value_or("");
  std::vector<NoteKind> order;
  size_t from = 0;
  // The bound includes the end of the text, so the last piece is read as well. For a text of 3
  // characters with its comma at 1, the pieces start at 0 and 2, then the start becomes 4 and the
  // loop ends. An absent setting reads as empty text and takes one pass.
  while (from <= stored.size()) {
    size_t comma = stored.find(',', from);
    if (comma == std::string::npos) comma = stored.size();
    const std::string piece = stored.substr(from, comma - from);
    // A word that names no note kind is skipped, which leaves the list short for the check below.
    if (auto kind = enumFromName<NoteKind>(piece)) order.push_back(*kind);
    from = comma + 1;
  }
  // A list of the wrong length is replaced whole by the built-in order, not filled up: with one
  // kind missing, the stored order of the others is dropped too.
  if (order.size() != allNoteKinds.size()) return std::vector<NoteKind>(allNoteKinds.begin(), allNoteKinds.end());
  return order;
}

}  // namespace

// Gathered afresh on each call from the app's settings and the film's handle length. Settings
// never stored fall back to true for both switches and 6.0 for the music.
EditorPreferences FilmModel::editorPreferences() const {
  EditorPreferences prefs;
  prefs.conflictOrder = conflictOrder();
  prefs.twoWaysForFeeling = AppPreferences::boolean("cutFeelingTwoWays").value_or(true);
  prefs.askBeforeGuessing = AppPreferences::boolean("askBeforeGuessing").value_or(true);
  prefs.handleSeconds = handleSeconds();
  prefs.musicDuckDB = AppPreferences::number("musicDucking").value_or(6.0);
  return prefs;
}

void FilmModel::setEditorPaused(bool paused) {
  if (runtime_)
    updateState(*this, paused ? "Paused the editor" : "Resumed the editor",
                [paused](DirectingState& state) { state.editorPaused = paused; });
  // The paused flag above is stored for every film with a store. The run itself is touched only
  // when the app is the one that starts the editor.
  if (!runs_->startsEditor()) return;
  if (paused)
    runs_->pause(*this);
  else
    runs_->resume(*this);
}

void FilmModel::chooseEditor(EditorRunsOn choice) {
  const std::string raw(rawValue(choice));
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", SettingsStore::Value(raw));
  // The app-wide setting is written in any case, the film's own state only when it differs, so
  // choosing the same editor again adds no change to the film.
  if (runtime_ && directing_.editor != raw)
    updateState(*this, "Who edits: " + std::string(label(choice)),
                [&raw](DirectingState& state) { state.editor = raw; });
  runs_->setChoice(choice);
}

void FilmModel::setQuality(FilmQuality quality) {
  EditorSetup::put(applicationEditorPrograms(), "filmQuality", SettingsStore::Value(std::string(quality.rawValue())));
  // Compares first, as chooseEditor does, so an unchanged quality writes nothing to the film.
  if (runtime_ && directing_.quality != quality)
    updateState(*this, "Speed and quality: " + std::string(quality.label()),
                [quality](DirectingState& state) { state.quality = quality; });
}

void FilmModel::retryEditor() {
  const auto current = runs_->current();
  // Only a failed run that the app itself started can be retried here. In any other case the
  // director gets the request to paste.
  if (runs_->startsEditor() && current && current->state == EditorRunState::failed) {
    runs_->retry(*this, "Try again. Continue where you stopped.");
    return;
  }
  copyEditorRequest();
}

// The wording follows the open turnover: none asks for a general check, an assembly asks for a
// build from the circled takes, and any other is named by its number, as in "Pick up turnover 4".
// Without a store there is no path to give, so the text is empty.
std::string FilmModel::editorRequest() const {
  if (!runtime_) return "";
  const std::string path = runtime_->store().url().string();
  const auto open = openTurnover();
  if (!open) return "Check my Korvessan film at " + path + " for anything waiting on you.";
  if (open->kind == "assembly")
    return "Build the assembly for my Korvessan film at " + path + " from my circled takes.";
  return "Pick up turnover " + std::to_string(open->number) + " in my Korvessan film at " + path +
         ": read it back, then cut.";
}

void FilmModel::copyEditorRequest() {
  // The request is built at the moment of copying, so it names the turnover open now.
  if (platform) platform->setClipboard(editorRequest());
  Toast toast = Toast::make("Copied for your editor", "Paste it into Claude Code or Codex.");
  toast.editor = true;
  setToast(std::move(toast));
}

}  // namespace korvessan
