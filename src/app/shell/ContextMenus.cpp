/*
 * Builds the right-click menus of the picture and of a strip scene, and puts the playhead's frame
 * on the clipboard. Wording and enabled states are settled from the film model while the list is
 * built; the closures run later, on the click. They hold a plain pointer to the model, so it has
 * to outlive the menu. The box, stretch and note entries go to the cut room before they start
 * writing.
 */
#include "app/shell/ContextMenus.hpp"

#include "app/commands/ShortcutStore.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/shell/FilmActions.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QThreadPool>

#include <cctype>
#include <cmath>

namespace korvessan {

namespace {

// A function pointer carries no default arguments, so each call below spells out all six, with
// std::nullopt twice where there is no shortcut.
constexpr auto item = &GateMenuEntry::item;

// No sequence, or one whose length is zero or less; a length without
// seconds is not empty.
bool cutIsEmpty(const FilmModel& model) {
  auto seq = model.queries().sequence();
  if (!seq) return true;
  auto d = seq->duration();
  // Comes before the seconds are read: a timescale of 0 answers false whatever the length's value,
  // so the entries that need a cut stay enabled.
  if (d.timescale < 1) return false;
  return d.seconds() <= 0;
}

void goToCut(FilmModel& model) {
  // Asks for no room change when the cut room is already up.
  if (model.room() != Room::cut) model.rooms().go(Room::cut, false);
}

// The player may be absent, so the model's playing flag is cleared separately. Play from Here
// depends on this: its toggle then starts playback instead of pausing a running cut.
void stopPlayback(FilmModel& model) {
  if (model.playback().player()) model.playback().player()->pause();
  model.playback().setPlaying(false);
}

}  // namespace

// --- The picture menu --------------------------------------------------------------------

namespace PictureContextMenu {

// Everything the render needs is read from the model here, before the work moves to the pool; the
// worker itself uses only its copies and the runtime.
void copyFrame(FilmModel& model) {
  ToolRuntime* runtime = model.runtime();
  auto seq = model.queries().sequence();
  if (!runtime || !seq) return;
  // Three steps down: the revision the store gives as played for the watched cut, that cut's own
  // edit revision when the store throws, and the project's edit revision when no cut is watched,
  // or 0 without a project.
  int64_t revision = model.project() ? model.project()->editRevision : 0;
  if (auto cut = model.queries().watchedCut()) {
    try {
      revision = runtime->store().directing().playedRevision(*cut);
    } catch (const std::exception&) {
      revision = cut->editRevision;
    }
  }
  // Taken once, so the rendered frame and the time named in the toast agree even if the playhead
  // moves during the render.
  const double time = model.playback().position();
  JSONValue arguments = JSONValue::object();
  arguments["time"] = time;
  arguments["revision"] = revision;
  arguments["sequenceID"] = seq->id;
  arguments["maxDimension"] = 1920;
  QPointer<FilmModel> film(&model);
  // The render runs away from the main thread; the clipboard, toast and
  // error are set back on it, and only while the film is still open.
  QThreadPool::globalInstance()->start([film, runtime, arguments, time] {
    std::optional<std::string> path;
    std::optional<std::string> error;
    try {
      auto response = runtime->invoke("korvessan_frame", arguments);
      if (!response.imagePaths.empty()) path = response.imagePaths.front();
    } catch (const std::exception& e) {
      error = e.what();
    }
    QMetaObject::invokeMethod(
        film.data() ? static_cast<QObject*>(film.data()) : QCoreApplication::instance(),
        [film, path, error, time] {
          // The film can close between the posting of this call and its run, so the pointer is
          // tested again before anything is set.
          if (!film) return;
          if (error) {
            film->state().setError(*error);
            return;
          }
          // A response with neither an error nor an image ends quietly, without a toast.
          if (!path) return;
          QImage image(QString::fromStdString(*path));
          // The clipboard belongs to QGuiApplication, so a process on a plain QCoreApplication
          // stops here, as does an image file that can't be read.
          if (image.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
          QGuiApplication::clipboard()->setImage(image);
          film->layers().setToast(Toast::make("Copied the frame at " + PlainTime::text(time)));
        },
        Qt::QueuedConnection);
  });
}

std::vector<GateMenuEntry> entries(FilmModel& model, PlatformServices* platform) {
  const bool empty = cutIsEmpty(model);
  FilmModel* m = &model;
  std::vector<GateMenuEntry> out;
  out.push_back(item("Mark This Frame", "mark", "N", "N", empty, [m] { m->screenings().mark(); }));
  out.push_back(item("Draw a Box", "viewfinder", "R", "R", empty, [m] {
    goToCut(*m);
    m->writing().beginRegion();
  }));
  out.push_back(item("Mark a Stretch", "arrow.left.and.right", std::nullopt, std::nullopt, empty, [m] {
    goToCut(*m);
    m->writing().beginStretch();
  }));
  // Stays enabled on an empty cut, since it needs no frame or stretch to point at.
  out.push_back(item("Note on the Whole Cut", "text.bubble", std::nullopt, std::nullopt, false, [m] {
    goToCut(*m);
    m->writing().noteWholeCut(std::nullopt);
  }));
  out.push_back(
      item("Look…", "camera.filters", "Ctrl+Alt+L", "Ctrl+Alt+L", empty, [m] { m->looks().open(*m, std::nullopt); }));
  out.push_back(GateMenuEntry::separator());
  // The key texts come from the shortcut store at each build, so a changed shortcut shows the next
  // time the menu opens. The platform pointer is used only on the click and must still be valid
  // then.
  out.push_back(item("Copy Time", "clock", ShortcutStore::shared().keyText(ShortcutAction::copyTimecode),
                     ShortcutStore::shared().menuShortcutText(ShortcutAction::copyTimecode), false,
                     [m, platform] { FilmActions(*m, platform).copyTimecode(); }));
  // Enabled whenever there is a runtime; copyFrame itself returns early when there is no sequence.
  out.push_back(item("Copy Frame as Image", "film", std::nullopt, std::nullopt, model.runtime() == nullptr,
                     [m] { copyFrame(*m); }));
  // Fixed when the menu is built: the click shows the take that was under the playhead then, even
  // if playback has moved on since.
  auto take = model.playback().takeUnderPlayhead();
  out.push_back(item("Show This Take in Dailies", "square.grid.2x2", std::nullopt, std::nullopt, !take, [m, take] {
    // A disabled entry still carries its closure, and reading an empty optional would be
    // undefined.
    if (!take) return;
    m->layers().setOpenTakeID(*take);
    m->layers().setSelectedSceneID(m->dailies().take(*take).sceneID);
    m->rooms().go(Room::dailies, false);
  }));
  // Left out altogether, separator included, unless the selected note's anchor can be edited, the
  // note has a region and that region is visible.
  auto selected = model.queries().note(model.writing().selectedNoteID());
  if (model.writing().selectedAnchorEditable() && selected && selected->region && model.writing().visibleRegion()) {
    out.push_back(GateMenuEntry::separator());
    // Looks the selected note up again on the click, because the note found while building may
    // have changed or gone by then; if none is found, nothing is removed.
    out.push_back(item("Remove Box", "viewfinder", std::nullopt, std::nullopt, false, [m] {
      if (auto n = m->queries().note(m->writing().selectedNoteID())) m->writing().removeBox(*n);
    }));
  }
  return out;
}

}  // namespace PictureContextMenu

// --- The scene menu ------------------------------------------------------------------------

namespace SceneContextMenu {

std::vector<GateMenuEntry> entries(FilmModel& model, const StripScene& scene) {
  // Matches the strip's scene to the dailies by id. Without a match, locking and Open in Dailies
  // are disabled and a note falls back to a stretch of time.
  std::optional<DailiesScene> dailies;
  for (const auto& s : model.dailies().scenes)
    if (s.id == scene.id) {
      dailies = s;
      break;
    }
  const bool empty = cutIsEmpty(model);
  FilmModel* m = &model;
  // The closures run after this call has returned, when the caller's scene may be gone, so they
  // keep a copy.
  const StripScene sc = scene;
  std::vector<GateMenuEntry> out;
  out.push_back(
      GateMenuEntry::header(scene.label() + " · " + PlainTime::text(scene.start) + "–" + PlainTime::text(scene.end)));
  // The order matters: playback stops, the playhead moves to the scene's start, and only then does
  // the toggle set it playing.
  out.push_back(item("Play from Here", "play.fill", "Space", "Space", false, [m, sc] {
    stopPlayback(*m);
    m->playback().seek(sc.start);
    m->playback().togglePlayback();
  }));
  out.push_back(item("Mark Here", "mark", "N", "N", empty, [m, sc] {
    stopPlayback(*m);
    m->playback().seek(sc.start);
    m->screenings().mark();
  }));
  const bool hasScene = dailies.has_value();
  // A scene known to the dailies gets a note tied to its id. Otherwise its span is marked: a scene
  // from 12 to 18 seconds gives the stretch 12–18. If the start lies after the end, only the seek
  // and the room change happen.
  out.push_back(item("Note on This Scene", "film", std::nullopt, std::nullopt, false, [m, sc, hasScene] {
    m->playback().seek(sc.start);
    goToCut(*m);
    if (hasScene)
      m->writing().noteWholeCut(sc.id);
    else if (sc.start <= sc.end)
      m->writing().markStretch(CutStretch{sc.start, sc.end}, true);
  }));
  out.push_back(GateMenuEntry::separator());
  // Label, icon and action all follow the lock state seen when the menu was built: a locked scene
  // offers Unlock and asks the director for false. With the whole picture locked the entry is
  // disabled.
  out.push_back(item(scene.locked ? "Unlock Scene" : "Lock Scene", scene.locked ? "lock.open" : "lock.fill",
                     ShortcutStore::shared().keyText(ShortcutAction::lockScene),
                     ShortcutStore::shared().menuShortcutText(ShortcutAction::lockScene),
                     !hasScene || model.directing().pictureLocked,
                     [m, sc] { m->director().lockScene(sc.id, !sc.locked); }));
  out.push_back(item("Open in Dailies", "square.grid.2x2", std::nullopt, std::nullopt, !hasScene, [m, sc] {
    m->layers().setSelectedSceneID(sc.id);
    m->rooms().go(Room::dailies, false);
  }));
  // Needs the cut room on show and at least one cut.
  out.push_back(item("Every Cut", "clock.arrow.circlepath", std::nullopt, std::nullopt,
                     !model.rooms().isShown(Room::cut) || model.cuts().empty(), [m, sc] {
                       m->playback().seek(sc.start);
                       m->changes().showCutHistory();
                     }));
  return out;
}

}  // namespace SceneContextMenu

}  // namespace korvessan
