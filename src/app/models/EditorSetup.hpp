#pragma once

// The application's side of the editor's setup: who edits a film and which
// agent programs were found come from the editor module's EditorSetup and
// EditorPrograms; the application owns the one record of the programs, bound
// to its own event loop.

#include "editor/programs/EditorSetup.hpp"
#include "editor/runner/EventLoop.hpp"

namespace korvessan {

// The editor's event loop on Qt's: posted work and timers run on the thread
// that made it (the application's main thread).
EventLoop& applicationEventLoop();
// The application's one record of the agent programs.
EditorPrograms& applicationEditorPrograms();

}  // namespace korvessan
