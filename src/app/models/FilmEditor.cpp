// The director's controls over the film's editor: the standing preferences a
// turnover hands over, pause and resume, who edits, speed and quality, retry,
// and the request to paste into an agent session of the director's own.

#include "app/models/FilmEditor.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SettingsKey.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <functional>

namespace korvessan {

namespace {

void updateState(FilmModel& model, const std::string& summary, const std::function<void(DirectingState&)>& change) {
  try {
    model.runtime()->store().directing().updateDirectingState(summary, change);
  } catch (const std::exception& e) {
    model.state().setError(std::string(e.what()));
  }
  model.refresh(true);
}

std::vector<NoteKind> conflictOrder() {
  // A stored order with unknown words or repeats is repaired, not dropped.
  return SettingsKey::conflictKinds(AppPreferences::string("conflictOrder"));
}

}  // namespace

EditorPreferences FilmEditor::editorPreferences() const {
  EditorPreferences prefs;
  prefs.conflictOrder = conflictOrder();
  prefs.twoWaysForFeeling = AppPreferences::flag("cutFeelingTwoWays");
  prefs.askBeforeGuessing = AppPreferences::flag("askBeforeGuessing");
  prefs.handleSeconds = film_.handleSeconds();
  prefs.musicDuckDB = AppPreferences::real("musicDucking");
  return prefs;
}

void FilmEditor::setEditorPaused(bool paused) {
  const auto change = [paused](DirectingState& state) { state.editorPaused = paused; };
  const char* summary = paused ? "Paused the editor" : "Resumed the editor";
  if (paused || !film_.runs().startsEditor()) {
    if (film_.runtime()) updateState(film_, summary, change);
    if (paused && film_.runs().startsEditor()) film_.runs().pause(film_.runsLink());
    return;
  }
  // Resumed, the paused run takes the film's one place before the refresh
  // pumps the queue: the other way round, a queued run started first and the
  // resumed one beside it.
  if (film_.runtime()) {
    try {
      film_.runtime()->store().directing().updateDirectingState(summary, change);
    } catch (const std::exception& e) {
      film_.state().setError(std::string(e.what()));
    }
  }
  film_.runs().resume(film_.runsLink());
}

void FilmEditor::chooseEditor(EditorRunsOn choice) {
  const std::string raw(rawValue(choice));
  EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", SettingsStore::Value(raw));
  if (film_.runtime() && film_.directing().editor != raw)
    updateState(film_, "Who edits: " + std::string(label(choice)),
                [&raw](DirectingState& state) { state.editor = raw; });
  film_.runs().setChoice(choice);
}

void FilmEditor::setQuality(FilmQuality quality) {
  EditorSetup::put(applicationEditorPrograms(), "filmQuality", SettingsStore::Value(std::string(quality.rawValue())));
  if (film_.runtime() && film_.directing().quality != quality)
    updateState(film_, "Speed and quality: " + std::string(quality.label()),
                [quality](DirectingState& state) { state.quality = quality; });
}

void FilmEditor::retryEditor() {
  const auto current = film_.runs().current();
  if (film_.runs().startsEditor() && current && current->state == EditorRunState::failed) {
    film_.runs().retry(film_.runsLink(), "Try again. Continue where you stopped.");
    return;
  }
  copyEditorRequest();
}

std::string FilmEditor::editorRequest() const {
  if (!film_.runtime()) return "";
  const std::string path = film_.runtime()->store().url().string();
  const auto open = film_.queries().openTurnover();
  if (!open) return "Check my Korvessan film at " + path + " for anything waiting on you.";
  if (open->kind == "assembly")
    return "Build the assembly for my Korvessan film at " + path + " from my circled takes.";
  return "Pick up turnover " + std::to_string(open->number) + " in my Korvessan film at " + path +
         ": read it back, then cut.";
}

void FilmEditor::copyEditorRequest() {
  if (film_.platform) film_.platform->setClipboard(editorRequest());
  Toast toast = Toast::make("Copied for your editor", "Paste it into Claude Code or Codex.");
  toast.editor = true;
  film_.layers().setToast(std::move(toast));
}

}  // namespace korvessan
