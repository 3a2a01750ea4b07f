#pragma once

// Whether the application may end now: asked before a quit while this
// process delivers the open film, and again while any editor run is live.
// A confirmed quit with live runs pauses them first, so they can be resumed
// at the next launch. SIGTERM and SIGINT pause without asking.

#include "core/model/JobRecord.hpp"

#include <functional>
#include <string>
#include <vector>

namespace korvessan {

class AppModel;
class EditorRunner;
class FilmModel;
class PlatformServices;

namespace QuitGuard {

enum class Reply { now, cancel, later };

// The film's export jobs that this process runs and that haven't ended, in
// job order; empty without a film.
std::vector<JobRecord> runningDeliveries(const FilmModel* film);
// What the film's active run does, as one sentence.
std::string editorDoing(const FilmModel* film);
// Asks as needed. On "later", `terminate` runs once every live run of
// `runner` is paused.
Reply shouldTerminate(AppModel* app, PlatformServices& platform, EditorRunner& runner, std::function<void()> terminate);
// The window's quit: asks through the application's runner, then quits now
// or once the runs are paused. A second quit while pausing changes nothing.
void quit(AppModel* app, PlatformServices& platform);

}  // namespace QuitGuard
}  // namespace korvessan
