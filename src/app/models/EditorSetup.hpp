#pragma once

// The application's side of the editor's setup: who edits a film and which
// agent programs were found come from the editor module's EditorSetup and
// EditorPrograms; the application owns the one record of the programs, bound
// to its own event loop.

#include "editor/programs/EditorSetup.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/EventLoop.hpp"

#include <stop_token>

namespace korvessan {

// The editor's event loop on Qt's: posted work and timers run on the thread
// that made it (the application's main thread).
EventLoop& applicationEventLoop();
// The application's one record of the agent programs.
EditorPrograms& applicationEditorPrograms();
// The application's one editor runner, on its loop and programs.
EditorRunner& applicationEditorRunner();
// The stop that the application's own analyses off the main thread hold (a
// reference or a style's videos studied, a video read for a technique): the
// quit waits only for what the quit guard asks about, so these are cancelled.
std::stop_token backgroundWorkStop();
// Asks every such analysis and every look at footage to stop, without waiting.
void stopBackgroundWork();
// Before the process ends: stops this process's looks at footage and waits
// for them, so none outlives what it uses. Other background work (a program
// asked its version) touches nothing that ends with the process.
void endBackgroundWork();
// The quit guard: pauses every agent run, then quits the application once
// their processes are gone.
void quitAfterPausingEditor();

}  // namespace korvessan
