/*
 * Settles a quit by asking up to two questions in order: first about deliveries of the open film,
 * then about live editor runs. Refusing either one returns cancel before anything is stopped. With
 * no live run the runner is told that the quit begins and the caller may end at once; otherwise
 * the caller's callback is handed to the runner and the answer is later. quit() is the entry for
 * the window and keeps two static flags, so that calls arriving in between do nothing.
 */
#include "app/rooms/system/QuitGuard.hpp"

#include "app/models/AppModel.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/RunningExports.hpp"
#include "editor/runner/EditorRunner.hpp"

#include <QCoreApplication>

namespace korvessan::QuitGuard {

namespace {
std::string filmName(const FilmModel* film) {
  return film && film->project() ? film->project()->name : "Film";
}
}  // namespace

std::vector<JobRecord> runningDeliveries(const FilmModel* film) {
  return runningExports(film);
}

std::string editorDoing(const FilmModel* film) {
  if (!film) return "The editor is working.";
  auto active = film->runs().active();
  if (!active) return "The editor is working.";
  switch (active->job) {
    case EditorJob::logFootage:
      return "The editor is logging your footage.";
    case EditorJob::assemble:
      return "The editor is building the assembly.";
    case EditorJob::turnover:
      // Numbered one past the cuts the film holds: with 2 cuts the sentence names Cut 3.
      return "The editor is cutting Cut " + std::to_string(film->cuts().size() + 1) + ".";
    case EditorJob::finish:
      return "The editor is finishing " + filmName(film) + ".";
    case EditorJob::style:
      return "The editor is making a style.";
    case EditorJob::technique:
      return "The editor is learning a technique.";
    case EditorJob::script:
      return "The editor is writing the picture for " + filmName(film) + ".";
    case EditorJob::breakdown:
      return "The editor is breaking down " + filmName(film) + ".";
  }
  return "The editor is working.";
}

Reply shouldTerminate(AppModel* app, PlatformServices& platform, EditorRunner& runner,
                      std::function<void()> terminate) {
  FilmModel* film = app ? app->film() : nullptr;
  if (!runningDeliveries(film).empty()) {
    AlertRequest alert;
    alert.message = "Quit and stop delivering?";
    alert.informative = filmName(film) +
                        " is still being delivered. If you quit now, the files won’t be finished. You can deliver "
                        "again later.";
    alert.buttons = {"Quit", "Keep Delivering"};
    alert.destructive = 0;
    // Quit stands at index 0 of the buttons, so every other answer keeps the application running.
    if (platform.alert(alert) != 0) return Reply::cancel;
  }
  // The runner's live runs decide here, not the film's, so the second question can come up with no
  // film open; editorDoing then gives its general sentence.
  if (runner.live.empty()) {
    runner.beginQuit();
    return Reply::now;
  }
  AlertRequest alert;
  alert.message = editorDoing(film) + " Quit and pause it?";
  alert.informative = "It keeps its place. When you open Korvessan again, you can resume it.";
  alert.buttons = {"Quit", "Cancel"};
  if (platform.alert(alert) != 0) return Reply::cancel;
  runner.pauseAllForQuit(std::move(terminate));
  return Reply::later;
}

void quit(AppModel* app, PlatformServices& platform) {
  static bool pausing = false;
  // The questions wait in a loop of their own, where Ctrl+Q still arrives.
  static bool asking = false;
  if (pausing || asking) return;
  asking = true;
  auto reply = shouldTerminate(app, platform, applicationEditorRunner(), [] { QCoreApplication::quit(); });
  asking = false;
  if (reply == Reply::now) QCoreApplication::quit();
  // Nothing sets this back: from here on quit() returns at once, and the callback passed above
  // ends the application.
  if (reply == Reply::later) pausing = true;
}

}  // namespace korvessan::QuitGuard
