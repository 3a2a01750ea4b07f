#pragma once

// The director's controls over the film's editor: the standing preferences a
// turnover hands over, pause and resume, who edits, speed and quality, retry,
// and the request to paste into an agent session of the director's own. The
// editor's runs themselves are the film model's `runs()`. Owned by the film
// model and reached as `film.editor()`; it keeps no state of its own.

#include "core/directing/DirectingState.hpp"
#include "core/model/FilmQuality.hpp"
#include "editor/programs/EditorSetup.hpp"

#include <string>

namespace korvessan {

class FilmModel;

class FilmEditor {
public:
  explicit FilmEditor(FilmModel& film) : film_(film) {}

  EditorPreferences editorPreferences() const;
  void setEditorPaused(bool paused);
  void chooseEditor(EditorRunsOn choice);
  void setQuality(FilmQuality quality);
  void retryEditor();
  // What to paste into an agent session of the director's own.
  std::string editorRequest() const;
  void copyEditorRequest();

private:
  FilmModel& film_;
};

}  // namespace korvessan
