/*
 * Builds the nine menus of the menu bar as plain entries whose titles, keys, disabled flags and
 * actions reflect the film at the moment of the call. MenuBarView passes them to QML as variants
 * and emits changed when the shortcuts, the menu state, the list of films or the film itself
 * changes, so that QML can ask again. QML names an entry by menu index and position, and choose()
 * builds the menus once more to find and run it. Actions hold raw pointers to the film and the
 * app, so they are meant to run right after building, not to be stored.
 */
#include "app/commands/MenuBarModel.hpp"

#include "app/commands/CommandPalette.hpp"
#include "app/commands/ShortcutStore.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmEditor.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/models/FilmScreenings.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/FilmVerdicts.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/models/LooksModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/models/UndoManager.hpp"
#include "app/pieces/LatitudeSetting.hpp"
#include "app/pieces/NoteStretchEdge.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/films/FilmsViewModel.hpp"
#include "app/rooms/settings/GeneralPaneModel.hpp"
#include "app/rooms/settings/SettingsWindow.hpp"
#include "app/rooms/system/QuitGuard.hpp"
#include "app/shell/AppUpdates.hpp"
#include "app/shell/DesktopPanels.hpp"
#include "app/shell/DesktopRecentDocuments.hpp"
#include "app/shell/FilmActions.hpp"
#include "app/shell/PrimaryActions.hpp"
#include "core/Version.hpp"
#include "core/directing/Latitude.hpp"
#include "core/support/KorvessanLog.hpp"
#include "editor/runs/EditorRunsModel.hpp"
#include "reports/Reports.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWindow>

namespace korvessan {

namespace MenuBarModel {

namespace {

using Entries = std::vector<GateMenuEntry>;
using A = ShortcutAction;

// An item whose key is the registry's for `action`, on a menu only with Ctrl, Alt or Super.
GateMenuEntry reg(std::string title, A action, bool disabled, std::function<void()> run) {
  // The key is filled in only when the registry has a menu shortcut for the action. An action on a
  // bare key therefore shows no key in the menu, and keys() does not list it.
  auto shortcut = ShortcutStore::shared().menuShortcutText(action);
  std::optional<std::string> key;
  if (shortcut) key = ShortcutStore::shared().keyText(action);
  return GateMenuEntry::item(std::move(title), std::nullopt, key, shortcut, disabled, std::move(run));
}

// The same text serves as the key shown and as the sequence to listen for. It does not come from
// the registry, so changing shortcuts there leaves it alone.
GateMenuEntry fixed(std::string title, std::optional<std::string> key, bool disabled, std::function<void()> run) {
  return GateMenuEntry::item(std::move(title), std::nullopt, key, key, disabled, std::move(run));
}

// An entry with no key, reached only through the menu itself. It is also the starting point for
// submenus: the caller changes kind and fills entries.
GateMenuEntry plain(std::string title, bool disabled, std::function<void()> run) {
  return GateMenuEntry::item(std::move(title), std::nullopt, std::nullopt, std::nullopt, disabled, std::move(run));
}

GateMenuEntry separator() {
  return GateMenuEntry::separator();
}

// True with no film, no sequence or a sequence of no length. The callers use it as a disabled
// flag, so a null film is an ordinary case here.
bool playbackUnavailable(FilmModel* film) {
  if (!film) return true;
  const auto sequence = film->queries().sequence();
  if (!sequence) return true;
  const MediaTime d = sequence->duration();
  // A duration without a timescale is no number, and no reason to refuse.
  if (d.timescale < 1) return false;
  return d.seconds() <= 0;
}

// Watching needs the cut room shown, at least one cut, and no onboarding step still under way.
bool canWatch(FilmModel* film) {
  return film && film->rooms().isShown(Room::cut) && !film->cuts().empty() && !film->rooms().onboardingStep();
}

// The playing flag is cleared even when there is no player, so the film's state does not go on
// saying it plays. The items that jump in time call this before they seek.
void pause(FilmModel& film) {
  if (film.playback().player()) film.playback().player()->pause();
  film.playback().setPlaying(false);
}

// Cut, copy, paste and select all go to whatever holds the keyboard.
void editFocused(const char* method) {
  QObject* focus = QGuiApplication::focusObject();
  if (!focus) return;
  // indexOfMethod() wants the full signature, "cut()", while invokeMethod() below wants the bare
  // name, "cut".
  const QByteArray signature = QByteArray(method) + "()";
  if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0) {
    QMetaObject::invokeMethod(focus, method);
    return;
  }
  // A row of a panel of files holds the keyboard: the panel selects its files.
  if (qstrcmp(method, "selectAll") == 0) DesktopPanels::selectAllIn(focus);
}

// Delete takes the focused field's selection away without keeping it, as
// Cut would; a field with nothing selected is left as it is.
void deleteFocused() {
  QObject* focus = QGuiApplication::focusObject();
  if (!focus) return;
  // An object without these properties returns invalid variants, so anything that is not a text
  // field is left alone, as is a field whose start and end are equal.
  const QVariant start = focus->property("selectionStart"), end = focus->property("selectionEnd");
  if (!start.isValid() || !end.isValid() || start.toInt() == end.toInt()) return;
  QMetaObject::invokeMethod(focus, "remove", Q_ARG(int, start.toInt()), Q_ARG(int, end.toInt()));
}

// The app or the platform may be null. The entries still appear, and the actions that need the
// missing one do nothing.
Entries appMenu(AppModel* app, PlatformServices* platform) {
  Entries out;
  out.push_back(plain("About Korvessan", false, [platform] {
    if (!platform) return;
    AlertRequest about;
    about.message = "Korvessan";
    about.informative = MenuBarModel::aboutLine();
    about.buttons = {"OK"};
    platform->alert(about);
  }));
  out.push_back(separator());
  // Also with no film open: the settings belong to the application.
  // The window on the tab the director left it on, not General each time.
  out.push_back(reg("Settings…", A::settings, false, [] { SettingsWindow::show(); }));
  out.push_back(
      plain("Check for Updates…", !AppUpdates::shared().canCheck(), [] { AppUpdates::shared().checkNow(true); }));
  out.push_back(separator());
  out.push_back(fixed("Quit Korvessan", "Ctrl+Q", false, [app, platform] {
    if (platform) QuitGuard::quit(app, *platform);
  }));
  return out;
}

Entries fileMenu(AppModel* app, FilmModel* film, PlatformServices* platform, QWindow* main) {
  const bool none = film == nullptr;
  // none is tested first, so cuts() is not asked of a null film. The items below rely on the same
  // left-to-right order.
  const bool noCut = none || film->cuts().empty();
  Entries out;
  out.push_back(reg("New Film…", A::newFilm, false, [app] {
    if (app) app->newFilm("Untitled film");
  }));
  out.push_back(plain("New Film from a Script…", false, [app] {
    if (app) FilmsViewModel::startFromScript(*app, ScriptKind::script);
  }));
  out.push_back(plain("New Film from a Story…", false, [app] {
    if (app) FilmsViewModel::startFromScript(*app, ScriptKind::story);
  }));
  out.push_back(reg("Open…", A::openFilm, false, [app] {
    if (app) app->chooseFilm();
  }));
  GateMenuEntry recent = plain("Open Recent", false, [] {});
  // Made as a plain item, then turned into a submenu. "Clear Menu" is added even when there are no
  // films, so the submenu is not empty, only that entry disabled.
  recent.kind = GateMenuEntry::Kind::submenu;
  const auto films = DesktopRecentDocuments::films();
  // Each folder is copied into its action, because the list is gone once this function returns.
  // With no app to ask for the film's name, the folder's stem is used: "Harbour.film" would show
  // as "Harbour".
  for (const auto& folder : films)
    recent.entries.push_back(plain(app ? app->filmName(folder) : folder.stem().string(), false, [app, folder] {
      if (app) app->open(folder);
    }));
  if (!films.empty()) recent.entries.push_back(separator());
  recent.entries.push_back(plain("Clear Menu", films.empty(), [] { DesktopRecentDocuments::clear(); }));
  out.push_back(std::move(recent));
  out.push_back(separator());
  out.push_back(reg("Bring Footage…", A::bringFootage, none, [film] {
    if (film) film->imports().chooseFootage(false);
  }));
  // The file panel picks files only: a whole card or day's folder comes in here.
  out.push_back(plain("Bring a Folder of Footage…", none, [film] {
    if (film) film->imports().chooseFootage(true);
  }));
  // A film with a script offers a new draft and a second reading as the other kind; one without
  // offers to bring in either kind. Both branches add two entries, so the positions of those below
  // do not shift.
  if (!none && film->script()) {
    out.push_back(plain("Bring In a New Draft…", false, [film] { film->prep().chooseScript(std::nullopt); }));
    // The kind is read once and captured, so the action does what the title promised: a story is
    // offered as a script, and the reverse.
    const bool story = film->prep().scriptKind() == ScriptKind::story;
    out.push_back(plain(story ? "Read as a Script…" : "Read as a Story…", false,
                        [film, story] { film->prep().readAgain(story ? ScriptKind::script : ScriptKind::story); }));
  } else {
    out.push_back(plain("Bring In a Script…", none, [film] {
      if (film) film->prep().chooseScript(ScriptKind::script);
    }));
    out.push_back(plain("Bring In a Story…", none, [film] {
      if (film) film->prep().chooseScript(ScriptKind::story);
    }));
  }
  // Printing needs a breakdown whose okAt is set; a breakdown alone is not enough.
  out.push_back(plain("Print Shoot List…", none || !film->breakdown() || !film->breakdown()->okAt, [film] {
    if (film) film->prep().printShootList();
  }));
  out.push_back(plain("Find Missing Footage…", none || MenuState::shared().missingCount() == 0, [film] {
    if (film) film->state().setSheet(ActiveSheet::relink);
  }));
  out.push_back(separator());
  // The title names the cut being watched: a cut called "Cut 3" gives "Share Cut 3…", and with
  // none watched it reads "Share Cut…".
  std::string cutName = "Cut";
  if (!none)
    if (auto watched = film->queries().watchedCut()) cutName = watched->name;
  out.push_back(reg("Share " + cutName + "…", A::share, noCut, [film] {
    if (film) film->state().setSheet(ActiveSheet::share);
  }));
  // The sheet is picked when the item is chosen: deliver for a locked picture, share otherwise.
  out.push_back(reg("Export…", A::exportFilm, noCut, [film] {
    if (film) film->state().setSheet(film->directing().pictureLocked ? ActiveSheet::deliver : ActiveSheet::share);
  }));
  out.push_back(plain("Export for an Editing App…", noCut || !film->runtime(), [film, platform] {
    if (film) FilmActions(*film, platform).exportTimeline();
  }));
  out.push_back(separator());
  // Stays enabled without a film, when it opens the library folder instead of the film's own
  // place.
  out.push_back(plain("Show in Files", false, [film, platform] {
    if (film)
      FilmActions(*film, platform).revealInFinder();
    else if (platform)
      platform->openPath(AppModel::libraryFolder());
  }));
  // Closes whichever window has the keyboard, if that is not the main one; otherwise the film;
  // otherwise it quits. The main window is held by QPointer, so the test is skipped if it has been
  // destroyed.
  out.push_back(reg(none ? "Close Window" : "Close Film", A::closeFilm, false, [app, platform, main = QPointer(main)] {
    // The key pressed in the settings or the library window closes that one.
    if (QWindow* key = QGuiApplication::focusWindow(); main && key && key != main) {
      key->close();
      return;
    }
    if (!app || !platform) return;
    // The main window with no film has nothing left to show: quitting asks
    // what it would stop, as Quit does.
    if (!app->film()) return QuitGuard::quit(app, *platform);
    // closeFilm() may return false, and then neither closing nor quitting goes further. After a
    // successful close the application quits, unless the preference asks for the films to be
    // shown.
    if (!app->closeFilm()) return;
    if (!AppPreferences::flag("showFilmsWhenEmpty")) QuitGuard::quit(app, *platform);
  }));
  return out;
}

Entries editMenu(FilmModel* film) {
  Entries out;
  UndoManager* undo = film ? film->undoManager() : nullptr;
  // The name is taken only when there is something to undo. A step named "Trim" gives "Undo Trim",
  // and an empty name leaves the bare "Undo" without a trailing space.
  const std::string undoName = undo && undo->canUndo() ? undo->undoName() : std::string();
  const std::string redoName = undo && undo->canRedo() ? undo->redoName() : std::string();
  out.push_back(fixed(undoName.empty() ? "Undo" : "Undo " + undoName, "Ctrl+Z", !undo || !undo->canUndo(), [undo] {
    if (undo) undo->undo();
  }));
  out.push_back(
      fixed(redoName.empty() ? "Redo" : "Redo " + redoName, "Ctrl+Shift+Z", !undo || !undo->canRedo(), [undo] {
        if (undo) undo->redo();
      }));
  out.push_back(separator());
  // These stay enabled whatever has the focus, because the focused object is looked up only when
  // the item is chosen.
  out.push_back(fixed("Cut", "Ctrl+X", false, [] { editFocused("cut"); }));
  out.push_back(fixed("Copy", "Ctrl+C", false, [] { editFocused("copy"); }));
  out.push_back(fixed("Paste", "Ctrl+V", false, [] { editFocused("paste"); }));
  // No key of its own: the Delete key stays with the field or the room that has it.
  out.push_back(plain("Delete", false, [] { deleteFocused(); }));
  out.push_back(fixed("Select All", "Ctrl+A", false, [] { editFocused("selectAll"); }));
  out.push_back(separator());
  out.push_back(reg("Copy Time", A::copyTimecode, playbackUnavailable(film), [film] {
    if (film) FilmActions(*film, film->platform).copyTimecode();
  }));
  out.push_back(separator());
  out.push_back(reg("Find…", A::find, film == nullptr, [film] {
    if (!film) return;
    // Rooms other than cut and dailies leave the filter empty, which also clears one left from an
    // earlier request. It must be set before the palette is shown, since the palette takes it on
    // opening.
    std::optional<CommandSection> filter;
    if (film->room() == Room::cut) filter = CommandSection::notes;
    if (film->room() == Room::dailies) filter = CommandSection::takes;
    CommandMenuLaunch::pendingFilter() = filter;
    film->layers().setShowCommandMenu(true);
  }));
  return out;
}

Entries viewMenu(FilmModel* film) {
  Entries out;
  const bool onboarding = film && film->rooms().onboardingStep().has_value();
  // The keys follow the order of allRooms: the first room gets Ctrl+1, the second Ctrl+2.
  // Reordering the rooms moves the keys too.
  int number = 1;
  for (Room room : allRooms) {
    std::string title(rawValue(room));
    // Capitalises by ASCII arithmetic: 's' is 115, and 115 - 97 + 65 = 83, 'S'. It needs a raw
    // value that starts with a lower-case ASCII letter.
    title[0] = char(title[0] - 'a' + 'A');
    out.push_back(fixed(title, "Ctrl+" + std::to_string(number++),
                        !film || !film->rooms().isEnabled(room) || onboarding, [film, room] {
                          if (film) film->rooms().go(room, false);
                        }));
  }
  out.push_back(separator());
  out.push_back(
      fixed("Show Notes", "Ctrl+Alt+S", !film || !film->rooms().isShown(Room::cut) || film->cuts().empty(), [film] {
        if (!film) return;
        film->rooms().go(Room::cut, false);
        film->writing().setNotesTab(NotesTab::sheet);
      }));
  out.push_back(plain("Show Transcript Captions", true, [] {}));
  out.push_back(plain("Show Safe Areas", true, [] {}));
  out.push_back(separator());
  out.push_back(reg("Command Menu", A::commandMenu, !film, [film] {
    if (film) film->layers().setShowCommandMenu(true);
  }));
  // Without a key here, because the Help menu's item of the same name carries it. The same key on
  // two enabled items would be ambiguous to Qt.
  out.push_back(plain("Keyboard Shortcuts", !film, [film] {
    if (film) film->layers().setShowShortcuts(true);
  }));
  out.push_back(separator());
  out.push_back(reg("Enter Full Screen", A::fullScreen, false, [] {
    // The state is tested as a bit, because a window can have several states at once. With no
    // focused window nothing happens.
    if (QWindow* w = QGuiApplication::focusWindow())
      (w->windowStates() & Qt::WindowFullScreen) ? w->showNormal() : w->showFullScreen();
  }));
  return out;
}

Entries filmMenu(FilmModel* film, PlatformServices* platform) {
  const bool none = film == nullptr;
  const bool onboarding = film && film->rooms().onboardingStep().has_value();
  // Held by the items below that must not open over a sheet already showing; they are disabled
  // until it closes.
  const bool sheet = film && film->sheet().has_value();
  Entries out;
  out.push_back(reg("Brief…", A::brief, none, [film] {
    if (film) film->state().setSheet(ActiveSheet::brief);
  }));
  out.push_back(reg("Editor…", A::editor, none || onboarding, [film] {
    if (film) film->layers().setShowEditorPopover(true);
  }));
  out.push_back(plain("Look at Footage", none || !film->project() || film->project()->assets.empty(), [film] {
    if (film) film->index().lookAtFootage(*film, std::nullopt);
  }));
  out.push_back(fixed("Look…", "Ctrl+Alt+L", none || film->cuts().empty() || sheet, [film] {
    if (film) film->looks().open(*film, std::nullopt);
  }));
  const bool learning = film && film->layers().learning().has_value();
  out.push_back(plain("Learn a Technique…", none || sheet || learning, [film] {
    if (film) film->state().setSheet(ActiveSheet::learnTechnique);
  }));
  out.push_back(plain("Make a Style from a Video…", none || sheet || learning, [film] {
    if (film) film->state().setSheet(ActiveSheet::styleFromVideo);
  }));
  out.push_back(separator());
  GateMenuEntry freedom = plain("How Much Freedom", none, [] {});
  freedom.kind = GateMenuEntry::Kind::submenu;
  // The check mark follows the film's own latitude, or the current setting when no film is open.
  // The choices are then visible but disabled.
  const Latitude current = film ? film->directing().latitude : LatitudeSetting::current();
  for (Latitude l : allLatitudes) {
    auto choice = plain(std::string(label(l)), none, [film, l] {
      if (film) LatitudeSetting::set(l, film);
    });
    choice.checked = l == current;
    freedom.entries.push_back(std::move(choice));
  }
  out.push_back(std::move(freedom));
  // Paused by the film's flag, or its current run paused, as the editor's popover counts it.
  const std::optional<EditorRun> run = film ? film->runs().current() : std::nullopt;
  const bool paused = film && (film->directing().editorPaused || (run && run->state == EditorRunState::paused));
  // The state behind the title is captured, so choosing "Pause Editor" pauses even if the run
  // changes state in between.
  out.push_back(fixed(paused ? "Resume Editor" : "Pause Editor", "Ctrl+Alt+.", none, [film, paused] {
    if (film) film->editor().setEditorPaused(!paused);
  }));
  // Left out, not disabled, when the film's runs start the editor themselves. This shifts the
  // position of every entry after it, so positions QML holds are good only until the next changed
  // signal.
  if (none || !film->runs().startsEditor())
    out.push_back(plain("Copy Request for Your Editor", none || !film->runtime(), [film] {
      if (film) film->editor().copyEditorRequest();
    }));
  out.push_back(separator());
  // The scene under the playhead: as the film window reports it, else as
  // the film's own playhead finds it.
  std::optional<DailiesScene> scene;
  if (film && MenuState::shared().sceneID())
    scene = film->queries().scene(MenuState::shared().sceneID());
  else if (film)
    scene = FilmActions(*film, platform).currentScene();
  // False without a film as well, so "Unlock Picture…" below needs no null test of its own. A
  // locked picture also disables the lock of a single scene.
  const bool locked = film && film->directing().pictureLocked;
  out.push_back(reg(scene && scene->locked ? "Unlock Current Scene" : "Lock Current Scene", A::lockScene,
                    !scene || locked, [film, platform] {
                      if (film) FilmActions(*film, platform).toggleCurrentSceneLock();
                    }));
  // Only whether a reason exists matters here; its text is not shown. none is tested first,
  // because FilmActions needs a film.
  out.push_back(reg("Lock Picture…", A::lockPicture,
                    none || FilmActions(*film, platform).lockPictureUnavailableReason().has_value(), [film] {
                      if (film) film->state().setSheet(ActiveSheet::lockPicture);
                    }));
  out.push_back(plain("Unlock Picture…", !locked, [film, platform] {
    if (film) FilmActions(*film, platform).confirmUnlockPicture();
  }));
  out.push_back(separator());
  out.push_back(plain("Film Settings…", false, [film] {
    // The tab is stored before either window call, since with no film show() has no argument to
    // carry it.
    AppPreferences::set("settingsTab", std::string("editor"));
    // With no film the window still opens, on the tab just set.
    if (film)
      SettingsLink::open(*film, "editor", std::nullopt);
    else
      SettingsWindow::show();
  }));
  return out;
}

Entries cutMenu(FilmModel* film, PlatformServices* platform) {
  const bool none = film == nullptr;
  const bool sheet = film && film->sheet().has_value();
  Entries out;
  out.push_back(reg("Watch Through", A::startScreening, !canWatch(film), [film] {
    if (film) film->screenings().watchThrough();
  }));
  out.push_back(separator());
  out.push_back(plain("Mark This Moment", !canWatch(film), [film] {
    if (film) film->screenings().mark();
  }));
  out.push_back(reg("New Note", A::newNote, none || film->rooms().onboardingStep().has_value(), [film, platform] {
    if (film) FilmActions(*film, platform).startNote("");
  }));
  // Off when no note is ready, when a turnover is already open, or while a sheet is up.
  const bool turnOverOff = none || film->queries().readyNotes().empty() || film->queries().openTurnover() || sheet;
  auto turnOver = [film] {
    if (!film) return;
    film->writing().saveWriting(false);
    film->state().setSheet(ActiveSheet::turnover);
  };
  // The key is attached only in the cut room, and that of "Assemble from Circles" below only in
  // dailies. At most one of the two has a key at a time, so they can share one without clashing.
  out.push_back(film && film->room() == Room::cut ? reg("Turn Over…", A::turnOver, turnOverOff, turnOver)
                                                  : plain("Turn Over…", turnOverOff, turnOver));
  out.push_back(separator());
  // Off when the watched cut has an empty change reel, so there would be nothing to play.
  out.push_back(reg("Play Changes", A::playChanges,
                    none || film->changes().changeReel(film->queries().watchedCut()).empty(), [film] {
                      if (film) film->changes().openChangesReel(std::nullopt);
                    }));
  std::optional<ReviewComment> answer;
  // The selected answer counts only in the cut room, and only while its note is in the answered
  // state. The id is copied, so the action accepts the note this entry was built for even if the
  // selection moves.
  if (film && film->room() == Room::cut) answer = film->queries().note(film->changes().selectedAnswerNoteID());
  const bool answered = answer && answer->lifecycle() == NoteState::answered;
  const std::optional<std::string> answerID = answered ? std::optional(answer->id) : std::nullopt;
  out.push_back(plain("Accept Answer", !answered, [film, answerID] {
    if (film && answerID) film->verdicts().acceptAnswerFromChanges(*answerID, true);
  }));
  out.push_back(separator());
  // Offered only for a film with circled takes and no cut yet; once a cut exists it stays off.
  const bool assembleOff =
      none || film->director().circledCount() == 0 || film->queries().openTurnover() || !film->cuts().empty() || sheet;
  auto assemble = [film] {
    if (film) film->director().assembleFromCircles();
  };
  out.push_back(film && film->room() == Room::dailies ? reg("Assemble from Circles", A::assemble, assembleOff, assemble)
                                                      : plain("Assemble from Circles", assembleOff, assemble));
  out.push_back(separator());
  GateMenuEntry goTo = plain("Go to Cut", none || film->cuts().empty(), [] {});
  goTo.kind = GateMenuEntry::Kind::submenu;
  if (film) {
    const auto watched = film->queries().watchedCut();
    // Walks the list backwards, so the last cut in it comes first in the menu.
    for (auto it = film->cuts().rbegin(); it != film->cuts().rend(); ++it) {
      const std::string id = it->id;
      auto choice = plain(it->name, false, [film, id] {
        // The cut is looked up again by id, since the list may have changed after the entry was
        // built. If it is gone, nothing new is watched, but the cut room is still shown.
        for (const auto& c : film->cuts())
          if (c.id == id) {
            film->playback().watch(c);
            break;
          }
        film->rooms().go(Room::cut, false);
      });
      choice.checked = watched && watched->id == id;
      goTo.entries.push_back(std::move(choice));
    }
  }
  out.push_back(std::move(goTo));
  out.push_back(
      reg("Every Cut…", A::history, none || !film->rooms().isShown(Room::cut) || film->cuts().empty(), [film] {
        if (film) film->changes().showCutHistory();
      }));
  return out;
}

Entries playbackMenu(FilmModel* film, PlatformServices* platform) {
  const bool off = playbackUnavailable(film);
  Entries out;
  // Wraps a function on the film into an action without arguments that does nothing for a null
  // film. The function is copied in, so the action does not depend on this call's locals.
  auto act = [film](std::function<void(FilmModel&)> f) {
    return [film, f] {
      if (film) f(*film);
    };
  };
  out.push_back(plain(film && film->playback().playing() ? "Pause" : "Play", off,
                      act([](FilmModel& f) { f.playback().togglePlayback(); })));
  // The sign gives the direction: -1 backward, 0 stop, 1 forward. step() below takes it the same
  // way.
  out.push_back(plain("Play Backward", off, act([](FilmModel& f) { f.playback().shuttle(-1); })));
  out.push_back(plain("Stop", off, act([](FilmModel& f) { f.playback().shuttle(0); })));
  out.push_back(plain("Play Forward", off, act([](FilmModel& f) { f.playback().shuttle(1); })));
  out.push_back(separator());
  out.push_back(plain("Previous Frame", off, act([](FilmModel& f) { f.playback().step(-1); })));
  out.push_back(plain("Next Frame", off, act([](FilmModel& f) { f.playback().step(1); })));
  out.push_back(plain("Back One Second", off, act([](FilmModel& f) {
                        // Paused first, so playback does not run on from the new position after
                        // the seek.
                        pause(f);
                        f.playback().seek(f.playback().position() - 1);
                      })));
  out.push_back(plain("Forward One Second", off, act([](FilmModel& f) {
                        pause(f);
                        f.playback().seek(f.playback().position() + 1);
                      })));
  out.push_back(
      plain("Previous Scene", off, act([platform](FilmModel& f) { FilmActions(f, platform).jumpScene(-1); })));
  out.push_back(plain("Next Scene", off, act([platform](FilmModel& f) { FilmActions(f, platform).jumpScene(1); })));
  out.push_back(separator());
  // Adds two entries, the start first. Each goes to the cut room before setting its edge, unless
  // that room is already open.
  for (bool start : {true, false})
    out.push_back(plain(start ? "Start a Stretch Here" : "End the Stretch Here", off, act([start](FilmModel& f) {
                          if (f.room() != Room::cut) f.rooms().go(Room::cut, false);
                          setStretchEdge(f, start);
                        })));
  out.push_back(separator());
  out.push_back(plain("Go to Start", off, act([](FilmModel& f) {
                        pause(f);
                        f.playback().seek(0);
                      })));
  out.push_back(plain("Go to End", off, act([](FilmModel& f) {
                        pause(f);
                        f.playback().seek(CommandCatalog::endTarget(f));
                      })));
  out.push_back(reg("Go to a Time…", A::goToTimecode, off,
                    act([platform](FilmModel& f) { FilmActions(f, platform).askForTimecode(); })));
  out.push_back(separator());
  // Needs only a film, not a sequence of some length, so sound can be muted before there is
  // anything to play. Without a player the action does nothing and the entry is unchecked.
  auto mute = reg("Mute", A::mute, !film, act([](FilmModel& f) {
                    if (auto* p = f.playback().player()) p->setMuted(!p->muted());
                  }));
  mute.checked = film && film->playback().player() && film->playback().player()->muted();
  out.push_back(std::move(mute));
  return out;
}

Entries windowMenu(AppModel* app, FilmModel* film) {
  Entries out;
  // Closes the film as "Close Film" does, but does not quit afterwards. The result is dropped on
  // purpose: if the close is refused, the film simply stays.
  out.push_back(reg("Films", A::films, film == nullptr, [app] {
    if (app) (void)app->closeFilm();
  }));
  out.push_back(plain("Library", false, [app] {
    if (app) app->showLibrary();
  }));
  out.push_back(separator());
  out.push_back(fixed("Minimize", "Ctrl+M", false, [] {
    if (QWindow* w = QGuiApplication::focusWindow()) w->showMinimized();
  }));
  out.push_back(plain("Zoom", false, [] {
    if (QWindow* w = QGuiApplication::focusWindow())
      (w->windowStates() & Qt::WindowMaximized) ? w->showNormal() : w->showMaximized();
  }));
  return out;
}

Entries helpMenu(FilmModel* film, PlatformServices* platform) {
  Entries out;
  // Only opens the list; choosing it while the list is showing does not close it.
  out.push_back(reg("Keyboard Shortcuts", A::help, film == nullptr, [film] {
    if (film && !film->layers().showShortcuts()) film->layers().setShowShortcuts(true);
  }));
  out.push_back(plain("How Korvessan Works", film == nullptr, [film] {
    if (!film) return;
    // Set before the palette is shown, so that it opens narrowed to the help section.
    CommandMenuLaunch::pendingFilter() = CommandSection::help;
    film->layers().setShowCommandMenu(true);
  }));
  out.push_back(separator());
  out.push_back(plain("Connect an Editor…", false, [platform] {
    if (platform) EditorConnection::presentAlert(*platform);
  }));
  out.push_back(separator());
  out.push_back(plain("Show Korvessan Log", false, [platform] {
    // Writes a first line if the log does not exist yet, so there is a file for the platform to
    // open.
    if (!std::filesystem::exists(KorvessanLog::file())) KorvessanLog::info("Log opened", "app");
    if (platform) platform->openPath(KorvessanLog::file());
  }));
  return out;
}

}  // namespace

// Tells whether the main window already answers this key itself, so that the menu's item does not
// compete for it. Ctrl+F in the script room is true, but false once a sheet covers the room. The
// text is compared exactly, so it must be spelled as the shortcut store spells it; unknown keys
// give false.
bool windowAnswers(const std::string& sequence, FilmModel* film) {
  if (!film) return sequence == "Ctrl+N";
  // The room's own keys stand back while a sheet, the command palette or
  // the shortcuts list is over it: the menu's item takes the key then.
  const bool covered = film->sheet() || film->layers().showCommandMenu() || film->layers().showShortcuts();
  // A screening covers the cut room too.
  if (sequence == "Ctrl+L") return film->room() == Room::cut && !covered && !film->screenings().watchingCut();
  if (sequence == "Ctrl+F") return film->room() == Room::script && !covered;
  // The titlebar's main button takes Ctrl+Return wherever it shows enabled
  // (Turn over, Start cutting, Assemble): with the menu's item on the same
  // key as well, Qt would run neither.
  if (sequence == "Ctrl+Return") {
    // With no main button, or a disabled one, the answer is false and the key is left to the
    // menu's item.
    const auto primary = PrimaryActions::primary(*film);
    return primary && primary->enabled;
  }
  return false;
}

// Names the keys that windows other than the main one use themselves: "Ctrl+1" to "Ctrl+9" and
// "Ctrl+Return". keys() reports the result as "elsewhere".
bool otherWindowAnswers(const std::string& sequence) {
  for (int n = 1; n <= 9; ++n)
    if (sequence == "Ctrl+" + std::to_string(n)) return true;
  // A new style's page makes the style on it.
  return sequence == "Ctrl+Return";
}

std::string aboutLine() {
  return GeneralPaneModel::versionLine(kVersion, Reports::release());
}

// The order here must match titles(), because QML uses one index for the title, for menu() and for
// choose(). A new menu has to be added in both places.
std::vector<MenuBarMenu> menus(AppModel* app, FilmModel* film, PlatformServices* platform, QWindow* main) {
  return {
      {"Korvessan", appMenu(app, platform)},
      {"File", fileMenu(app, film, platform, main)},
      {"Edit", editMenu(film)},
      {"View", viewMenu(film)},
      {"Film", filmMenu(film, platform)},
      {"Cut", cutMenu(film, platform)},
      {"Playback", playbackMenu(film, platform)},
      {"Window", windowMenu(app, film)},
      {"Help", helpMenu(film, platform)},
  };
}

}  // namespace MenuBarModel
namespace {

QVariantMap entryValue(const GateMenuEntry& e) {
  // Indexed by the numeric value of GateMenuEntry::Kind, so the names must stay in the order of
  // that enum.
  static const char* kinds[] = {"submenu", "item", "header", "separator"};
  QVariantList children;
  // Each submenu is numbered as a list of its own, so a child's id counts within its parent and
  // comes back to choose() as childID.
  for (const auto& c : GateMenuEntry::numbered(e.entries)) children.append(entryValue(c));
  return QVariantMap{{"id", e.id},
                     {"kind", kinds[int(e.kind)]},
                     {"title", QString::fromStdString(e.title)},
                     {"icon", QString()},
                     {"key", QString::fromStdString(e.key.value_or(""))},
                     {"shortcut", QString::fromStdString(e.shortcut.value_or(""))},
                     {"destructive", e.destructive},
                     {"disabled", e.disabled},
                     {"checked", e.checked},
                     {"entries", children}};
}

}  // namespace

MenuBarView::MenuBarView(QObject* parent) : QObject(parent) {
  connect(&ShortcutStore::shared(), &ShortcutStore::changed, this, &MenuBarView::changed);
  connect(&MenuState::shared(), &MenuState::changed, this, &MenuBarView::changed);
  // The cast gives null when the process runs without a GUI application, and the focus is then not
  // followed.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::focusWindowChanged, this, &MenuBarView::keyedChanged);
}

bool MenuBarView::settingsKeyed() const {
  QWindow* settings = SettingsWindow::window();
  // The window is tested first: with no settings window and no focused window, both sides would be
  // null and compare equal.
  return settings && QGuiApplication::focusWindow() == settings;
}

QObject* MenuBarView::appObject() const {
  return app_.data();
}

void MenuBarView::setAppObject(QObject* object) {
  auto* app = qobject_cast<AppModel*>(object);
  if (app_ == app) return;
  // Drops every connection to the former app, so its signals no longer reach this view.
  if (app_) disconnect(app_, nullptr, this, nullptr);
  app_ = app;
  // Installed on the application so that keys of all its windows are seen. Installing the same
  // filter again does not make it run twice.
  if (app && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  if (app) {
    connect(app, &AppModel::filmChanged, this, &MenuBarView::follow);
    connect(app, &AppModel::filmsChanged, this, &MenuBarView::changed);
  }
  // Called here as well, since the new app may already have a film open, and its filmChanged would
  // not fire for that one.
  follow();
}

void MenuBarView::follow() {
  FilmModel* film = app_ ? app_->film() : nullptr;
  // The link is remade only for a different film, so signals are not doubled. changed is emitted
  // either way, because the app itself may be what changed.
  if (film != film_) {
    QObject::disconnect(filmLink_);
    film_ = film;
    if (film) filmLink_ = connect(film, &FilmModel::derivedChanged, this, &MenuBarView::changed);
  }
  Q_EMIT changed();
}

std::vector<MenuBarMenu> MenuBarView::build() {
  // With no app the menus are still built, from null pointers, and show their state without a
  // film.
  PlatformServices* platform = app_ ? &app_->platform() : nullptr;
  return MenuBarModel::menus(app_.data(), film_.data(), platform, window_.data());
}

void MenuBarView::setWindow(QWindow* window) {
  if (window_ == window) return;
  window_ = window;
  Q_EMIT changed();
}

bool MenuBarView::eventFilter(QObject* watched, QEvent* event) {
  (void)watched;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Armed by Alt pressed with no other modifier, and disarmed by the press of another key. Alt,
    // F, then releasing both emits nothing. Auto-repeat is ignored, so it neither arms nor
    // disarms.
    if (!key->isAutoRepeat()) altArmed_ = key->key() == Qt::Key_Alt && key->modifiers() == Qt::AltModifier;
  } else if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Alt && altArmed_) {
      // Cleared before the signal, because an application filter can see one release several times
      // as it passes from window to item. Only the first emits.
      altArmed_ = false;
      Q_EMIT altAlone();
    }
  } else if (event->type() == QEvent::MouseButtonPress) {
    // Alt held for a click is not Alt alone, so the release that follows stays silent.
    altArmed_ = false;
  }
  // The filter only watches; every event goes on to its receiver.
  return false;
}

QStringList MenuBarView::titles() const {
  return {"Korvessan", "File", "Edit", "View", "Film", "Cut", "Playback", "Window", "Help"};
}

QVariantList MenuBarView::menu(int index) {
  menus_ = build();
  QVariantList out;
  // An index outside the menus gives an empty list. The negative test comes before the cast, which
  // would turn -1 into a huge number.
  if (index < 0 || size_t(index) >= menus_.size()) return out;
  menus_[size_t(index)].entries = GateMenuEntry::numbered(std::move(menus_[size_t(index)].entries));
  for (const auto& e : menus_[size_t(index)].entries) out.append(entryValue(e));
  return out;
}

QVariantList MenuBarView::keys() {
  QVariantList out;
  const auto all = build();
  for (size_t m = 0; m < all.size(); ++m) {
    const auto entries = GateMenuEntry::numbered(all[m].entries);
    for (const auto& e : entries) {
      // Only the menus' top level is searched, which is why child is -1 throughout. Disabled items
      // are listed too, with their flag, so QML can decide what their key does.
      if (e.kind == GateMenuEntry::Kind::item && e.shortcut)
        out.append(QVariantMap{{"sequence", QString::fromStdString(*e.shortcut)},
                               {"menu", int(m)},
                               {"id", e.id},
                               {"child", -1},
                               {"disabled", e.disabled},
                               {"window", MenuBarModel::windowAnswers(*e.shortcut, film_.data())},
                               {"elsewhere", MenuBarModel::otherWindowAnswers(*e.shortcut)}});
    }
  }
  return out;
}

void MenuBarView::choose(int menuIndex, int id, int childID) {
  // A modal window (a file panel) takes no menu key meant for the others.
  if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != window_) return;
  // Built afresh: a key chooses what the menu would show now.
  auto all = build();
  // Menu and entry indexes come from QML and may be out of date, so each is checked against the
  // menus just built, and a bad one does nothing.
  if (menuIndex < 0 || size_t(menuIndex) >= all.size()) return;
  const auto entries = GateMenuEntry::numbered(std::move(all[size_t(menuIndex)].entries));
  if (id < 0 || size_t(id) >= entries.size()) return;
  const GateMenuEntry* e = &entries[size_t(id)];
  if (childID >= 0) {
    // A disabled submenu also refuses its children, whatever their own flags say. A negative
    // childID means the top-level entry itself.
    if (e->disabled || size_t(childID) >= e->entries.size()) return;
    e = &e->entries[size_t(childID)];
  }
  // Submenus, headers and separators have nothing to run, and the disabled flag is the one
  // computed just now.
  if (e->disabled || e->kind != GateMenuEntry::Kind::item) return;
  // The entries are local to this call, so the running action stays alive even if it changes the
  // film and makes QML ask for the menus again.
  e->action();
}

}  // namespace korvessan
