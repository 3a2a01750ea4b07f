// The palette's Actions section: every action of the open film that can be
// started from the keyboard, with the reason it can't run now.

#include "app/commands/CommandCatalog.hpp"
#include "app/commands/ShortcutStore.hpp"
#include "app/models/AppModel.hpp"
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
#include "app/pieces/LatitudeSetting.hpp"
#include "app/pieces/NoteStretchEdge.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/shell/FilmActions.hpp"
#include "core/directing/Latitude.hpp"
#include "core/model/PlainTime.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace korvessan {

namespace {

using Caps = std::vector<std::string>;
using T = CommandItem::Trailing;

// Builds the part all action items share and leaves run, sub and keepsOpen to the caller. The id
// gets the prefix "action.", so the name "newNote" becomes "action.newNote"; names therefore have
// to differ between items that are listed together. An absent disabled value means the item has no
// reason against running now.
CommandItem action(std::string name, std::string icon, std::string title, T trailing = {},
                   std::vector<std::string> synonyms = {}, std::optional<std::string> disabled = std::nullopt) {
  CommandItem item;
  item.id = "action." + name;
  item.section = CommandSection::actions;
  item.icon = std::move(icon);
  item.title = std::move(title);
  item.trailing = std::move(trailing);
  item.synonyms = std::move(synonyms);
  item.disabledReason = std::move(disabled);
  return item;
}

// Asks the shared store for the keys when the item is built, so the row shows what the store holds
// at that moment. Rows that spell out their keys with T::caps, such as R for the box, don't go
// through the store.
T caps(ShortcutAction a) {
  return T::caps(ShortcutStore::shared().caps(a));
}

// False when there is no sequence or its length is zero. The timescale is tested before seconds()
// is called, so a duration with a timescale of 0 is turned away without being converted.
bool somethingToWatch(const FilmModel& film) {
  const auto sequence = film.queries().sequence();
  if (!sequence) return false;
  const MediaTime d = sequence->duration();
  return d.timescale >= 1 && d.seconds() > 0;
}

// How many notes the turnover would hand over: `FilmQueries::readyNotes`
// counted in place, as every keystroke's catalogue needs only the number and
// copying a long sheet twice cost more than all the ranking. A ready note is
// written or reopened (never dropped or accepted, which the sheet leaves out
// besides), not waiting in the inbox or declined from outside, not the
// editor's, and one the editor may read.
size_t readyNoteCount(const FilmModel& film) {
  // The cheap checks on inbox, role and outside state come before lifecycle(), which is worked out
  // just for the notes that pass them. Of one written, one reopened and one accepted note that the
  // editor may read, this counts 2. If readyNotes changes what it accepts, this test has to change
  // with it, or the number in the palette will differ from what is handed over.
  return size_t(std::count_if(film.notes().begin(), film.notes().end(), [](const ReviewComment& n) {
    if (n.inInbox() || n.authorRole == "editor") return false;
    if (n.authorRole == "outside" && n.outsideState == "declined") return false;
    const auto state = n.lifecycle();
    return (state == NoteState::written || state == NoteState::reopened) && n.visibleToEditor();
  }));
}

// Stops the player if there is one and clears the playing flag either way, so the two agree after
// the call. The jumps by a second and to the start or end call it before they seek.
void pause(FilmModel& film) {
  if (film.playback().player()) film.playback().player()->pause();
  film.playback().setPlaying(false);
}

// Leaves the room alone when the film is already in the Cut room. The actions that write or mark a
// note call it first, because they can be started from any room.
void toCut(FilmModel& film) {
  if (film.room() != Room::cut) film.rooms().go(Room::cut, false);
}

// What every group of the catalogue's actions reads, and the list they join.
struct ActionList {
  // The same film twice: the reference is for reading while the list is built, the pointer is for
  // the run closures to keep. Those closures outlive this struct, which is a local of actionItems,
  // so they must capture copies and never this struct's own members.
  FilmModel& film;
  FilmModel* model;
  // May be null, in which case application() leaves out the items that make, open or close a film.
  AppModel* app_;
  // A reference to the catalogue's own handler, which has to be copied before a closure keeps it.
  const CommandCatalog::OpenSettings& openSettings_;
  PlatformServices* services;
  bool watchable;
  // The picture lock of the whole film, not the lock of a single scene, which is read from the
  // scene itself.
  bool locked;
  bool hasCut;
  // The shared reason for items that need something to play, empty when there is something. It can
  // be handed to action() as it is.
  std::optional<std::string> watch;
  // Each group appends here, so the order in which the groups are called is the order of the
  // finished list.
  std::vector<CommandItem> out;

  // The groups, in the catalogue's order: the rooms; notes and screening;
  // locks; answers and the editor; the editor's freedom; connecting an
  // editor; sharing and files; playback and the playhead; the application.
  void rooms();
  void notes();
  void locks();
  void answers();
  void freedom();
  void connecting();
  void sharing();
  void playback();
  void application();
};

void ActionList::rooms() {
  // A local copy of the pointer, which the closures capture by value. Naming the member inside
  // them would capture this, and the struct is gone by the time an item is run. The other groups
  // do the same.
  FilmModel* const m = model;
  // Matched to allRooms by index, so a room that is added or moved there needs the same change
  // here. With more rooms than icons, the lookup below would read past the end.
  static constexpr std::array<std::string_view, 5> roomIcons = {"doc.text", "list.bullet.rectangle", "square.grid.2x2",
                                                                "film", "checkmark.seal"};
  for (size_t i = 0; i < allRooms.size(); ++i) {
    const Room room = allRooms[i];
    std::string name(rawValue(room));
    std::vector<std::string> words = {"room", "open"};
    if (room == Room::cut) words.insert(words.end(), {"screening", "notes", "changes", "answers"});
    std::optional<std::string> reason;
    // The finish room opens through the picture lock, so its reason names that step; the other
    // rooms share the one about having nothing to watch.
    if (!film.rooms().isEnabled(room)) reason = room == Room::finish ? "Lock picture first" : "Nothing to watch yet";
    std::string title = "Go to " + name;
    // "Go to " is six characters long, so index 6 is the first letter of the room's name. The
    // arithmetic raises one ASCII letter: for a name starting with c, 99 - 97 + 65 = 67, which is
    // C. It relies on names that start with a lowercase ASCII letter.
    title[6] = char(title[6] - 'a' + 'A');
    // The loop counts from 0 and the keys from 1, so the first room is shown with Ctrl 1 and the
    // fifth with Ctrl 5.
    auto item = action("room." + name, std::string(roomIcons[i]), title, T::caps({"Ctrl", std::to_string(i + 1)}),
                       words, reason);
    item.run = [m, room] { m->rooms().go(room, false); };
    out.push_back(std::move(item));
  }
}

void ActionList::notes() {
  FilmModel* const m = model;
  PlatformServices* const platform = services;
  {
    const size_t ready = readyNoteCount(film);
    const auto open = film.queries().openTurnover();
    std::optional<std::string> reason;
    // An open turnover is reported first, even when there are no ready notes either, because
    // writing more notes would not make the action available while the editor is still on it.
    if (open)
      reason = "The editor is still on turnover " + std::to_string(open->number);
    else if (ready == 0)
      reason = "No written notes yet";
    T trailing;
    // The shortcut may have no combination, and the row then shows no keys.
    if (auto c = ShortcutStore::shared().combo(ShortcutAction::turnOver)) trailing = T::caps(c->caps());
    auto item = action("turnOver", "arrow.right", "Turn over…", trailing, {"send", "editor", "hand"}, reason);
    // Set even when an open turnover disables the row, so the user still sees how many notes are
    // ready. With none ready, the reason already says so.
    if (ready > 0) item.sub = std::to_string(ready) + " notes";
    // The order matters: the Cut room comes first, then the text being written is saved, and the
    // sheet opens last, so that the sheet doesn't come up ahead of the save.
    item.run = [m] {
      m->rooms().go(Room::cut, false);
      m->writing().saveWriting(false);
      m->state().setSheet(ActiveSheet::turnover);
    };
    out.push_back(std::move(item));
  }
  {
    auto item = action("newNote", "text.bubble", "New note", caps(ShortcutAction::newNote), {"write", "add note"});
    item.run = [m, platform] { FilmActions(*m, platform).startNote(""); };
    out.push_back(std::move(item));
    auto whole = action("wholeCut", "text.bubble", "Note on the whole cut", {}, {"write"});
    whole.run = [m] {
      toCut(*m);
      m->writing().noteWholeCut(std::nullopt);
    };
    out.push_back(std::move(whole));
    auto stretch = action("stretch", "arrow.left.and.right", "Mark a stretch", {}, {"range", "section", "part"});
    stretch.run = [m] {
      toCut(*m);
      m->writing().beginStretch();
    };
    out.push_back(std::move(stretch));
    auto box = action("box", "viewfinder", "Draw a box", T::caps({"R"}), {"region", "circle", "area"});
    box.run = [m] {
      toCut(*m);
      m->writing().beginRegion();
    };
    out.push_back(std::move(box));
    // Takes the shared reason, as a moment can be marked only where there is something to play.
    // The palette stays open, so several moments can be marked in a row.
    auto mark = action("mark", "mappin", "Mark this moment", caps(ShortcutAction::mark), {"pin", "marker"}, watch);
    mark.keepsOpen = true;
    mark.run = [m] { m->screenings().mark(); };
    out.push_back(std::move(mark));
    // Asks for a shown Cut room and at least one cut. This is a different test from the shared
    // watch reason, which looks at the length of the sequence, so the two can disagree.
    const bool canScreen = film.rooms().isShown(Room::cut) && hasCut;
    auto screening = action("screening", "play.rectangle", "Watch through", caps(ShortcutAction::startScreening),
                            {"watch", "play", "screen", "screening"},
                            canScreen ? std::nullopt : std::optional<std::string>("Nothing to watch yet"));
    screening.run = [m] { m->screenings().watchThrough(); };
    out.push_back(std::move(screening));
  }
}

void ActionList::locks() {
  FilmModel* const m = model;
  PlatformServices* const platform = services;
  {
    // Used just while the list is built. It ends with this block, so the closures below make a
    // FilmActions of their own when they run.
    FilmActions actions(film, platform);
    const auto current = actions.currentScene();
    if (current) {
      // One row serves both directions: its icon and title follow the scene's present state. A
      // locked picture disables it either way.
      auto item = action("lockScene", current->locked ? "lock.open" : "lock.fill",
                         current->locked ? "Unlock scene" : "Lock scene", caps(ShortcutAction::lockScene), {"freeze"},
                         locked ? std::optional<std::string>("Picture is locked") : std::nullopt);
      item.sub = current->label();
      // No scene id is kept here, unlike the unlock rows below, which each hold the id of their
      // own scene.
      item.run = [m, platform] { FilmActions(*m, platform).toggleCurrentSceneLock(); };
      out.push_back(std::move(item));
    } else {
      // Without a current scene the row stays in the list under the same id and gives the reason.
      // It has no run, as there is no scene to act on.
      auto item = action("lockScene", "lock.fill", "Lock scene", caps(ShortcutAction::lockScene), {},
                         actions.lockSceneUnavailableReason());
      out.push_back(std::move(item));
    }
    // Gives each other locked scene a row of its own, so it can be unlocked without moving the
    // playhead to it. The current scene is skipped because the row above already covers it. With A
    // current and locked, B locked and C open, only B gets a row here.
    for (const auto& scene : film.dailies().scenes) {
      if (!scene.locked || (current && current->id == scene.id)) continue;
      auto item = action("unlock." + scene.id, "lock.open", "Unlock scene", {}, {},
                         locked ? std::optional<std::string>("Picture is locked") : std::nullopt);
      item.sub = scene.label();
      // Copied, because scene refers into the film's dailies, which may have changed by the time
      // the item runs.
      const std::string id = scene.id;
      item.run = [m, id] { m->director().lockScene(id, false); };
      out.push_back(std::move(item));
    }
    // Exactly one of the two picture rows is listed. Locking opens a sheet, while unlocking goes
    // through a confirmation.
    if (!locked) {
      auto item = action("lockPicture", "lock.fill", "Lock picture…", caps(ShortcutAction::lockPicture),
                         {"finish", "final"}, actions.lockPictureUnavailableReason());
      item.run = [m] { m->state().setSheet(ActiveSheet::lockPicture); };
      out.push_back(std::move(item));
    } else {
      auto item = action("unlockPicture", "lock.open", "Unlock picture…");
      item.run = [m, platform] { FilmActions(*m, platform).confirmUnlockPicture(); };
      out.push_back(std::move(item));
    }
  }
}

void ActionList::answers() {
  FilmModel* const m = model;
  {
    // The watched cut is used here to decide whether there are changes to play. It isn't kept for
    // the run.
    const auto watched = film.queries().watchedCut();
    auto play = action("playChanges", "play.fill", "Play changes", caps(ShortcutAction::playChanges),
                       {"review", "watch changes"},
                       film.changes().changeReel(watched).empty() ? std::optional<std::string>("No changes in this cut")
                                                                  : std::nullopt);
    play.run = [m] { m->changes().openChangesReel(std::nullopt); };
    out.push_back(std::move(play));

    // Accepting needs both a selected answer and the Cut room; a selection left over while another
    // room is open doesn't enable the row.
    const auto note = film.queries().note(film.changes().selectedAnswerNoteID());
    auto accept =
        action("accept", "checkmark", "Accept answer", caps(ShortcutAction::acceptAnswer), {},
               (!note || film.room() != Room::cut) ? std::optional<std::string>("Select an answer in the Cut room")
                                                   : std::nullopt);
    if (note && note->number) accept.sub = "note " + std::to_string(*note->number);
    // The closure keeps the id instead of the note itself. Without a note it is empty, and the
    // check inside run makes the action do nothing.
    const std::optional<std::string> noteID = note ? std::optional(note->id) : std::nullopt;
    accept.run = [m, noteID] {
      if (noteID) m->verdicts().acceptAnswerFromChanges(*noteID, true);
    };
    out.push_back(std::move(accept));

    // The first reason that applies wins. With no circled takes and a cut already present, the row
    // says "Circle takes first"; once takes are circled and no turnover is open, it says "The
    // assembly exists".
    std::optional<std::string> busy;
    if (film.director().circledCount() == 0)
      busy = "Circle takes first";
    else if (film.queries().openTurnover())
      busy = "The editor is busy";
    else if (hasCut)
      busy = "The assembly exists";
    // The keys are shown in the Dailies room alone, though the row itself is listed and can be run
    // from the other rooms too.
    auto assemble =
        action("assemble", "square.grid.2x2", "Assemble from circles",
               film.room() == Room::dailies ? caps(ShortcutAction::assemble) : T{}, {"assembly", "first cut"}, busy);
    assemble.run = [m] { m->director().assembleFromCircles(); };
    out.push_back(std::move(assemble));

    auto brief = action("brief", "doc.plaintext", "Brief…", caps(ShortcutAction::brief), {"logline", "intent"});
    brief.run = [m] { m->state().setSheet(ActiveSheet::brief); };
    out.push_back(std::move(brief));
    auto editor = action("editor", "diamond", "Editor…", caps(ShortcutAction::editor), {"status", "agent"});
    editor.run = [m] { m->layers().setShowEditorPopover(true); };
    out.push_back(std::move(editor));
    // Read once and used for the icon, the title and the run. The item sets the opposite of this
    // value instead of toggling, so a row titled "Pause editor" pauses even if the state has
    // changed since the list was built.
    const bool paused = film.directing().editorPaused;
    auto pauseItem = action("pause", paused ? "play.fill" : "pause.fill", paused ? "Resume editor" : "Pause editor");
    pauseItem.run = [m, paused] { m->editor().setEditorPaused(!paused); };
    out.push_back(std::move(pauseItem));
  }
}

void ActionList::freedom() {
  FilmModel* const m = model;
  // One row for each latitude. The one in force is marked "Current" but isn't disabled, so
  // choosing it sets the same value again.
  for (Latitude latitude : allLatitudes) {
    auto item = action("latitude." + std::string(enumName(latitude)), "slider.horizontal.3",
                       "Freedom: " + std::string(label(latitude)),
                       film.directing().latitude == latitude ? T::text("Current") : T{}, {"latitude", "freedom"});
    item.run = [m, latitude] { LatitudeSetting::set(latitude, m); };
    out.push_back(std::move(item));
  }
}

void ActionList::connecting() {
  FilmModel* const m = model;
  PlatformServices* const platform = services;
  {
    // Needs a film with a runtime, that is, one opened from disk, or a preview. Otherwise the row
    // asks for a saved film first.
    auto copy = action(
        "copyRequest", "doc.on.doc", "Copy request for your editor", {}, {"claude", "codex", "agent", "wake"},
        (!film.runtime() && !film.isPreview()) ? std::optional<std::string>("Open a saved film first") : std::nullopt);
    copy.run = [m] { m->editor().copyEditorRequest(); };
    out.push_back(std::move(copy));
    auto connect = action("connect", "diamond", "Connect an editor…", {}, {"mcp", "claude", "codex", "agent", "setup"});
    // The platform pointer may be null, and the item then does nothing.
    connect.run = [platform] {
      if (platform) EditorConnection::presentAlert(*platform);
    };
    out.push_back(std::move(connect));
  }
}

void ActionList::sharing() {
  FilmModel* const m = model;
  PlatformServices* const platform = services;
  {
    const auto watched = film.queries().watchedCut();
    // One reason for the rows below that need a cut. hasCut is about the film's list of cuts,
    // whereas watched is the cut on screen.
    const std::optional<std::string> noCut = hasCut ? std::nullopt : std::optional<std::string>("No cut yet");
    // Names the watched cut in the title: a cut called "Cut 3" gives "Share Cut 3…", and with none
    // watched the row reads "Share cut…".
    auto share = action("share", "square.and.arrow.up", "Share " + (watched ? watched->name : std::string("cut")) + "…",
                        caps(ShortcutAction::share), {"link", "send", "export"}, noCut);
    share.run = [m] { m->state().setSheet(ActiveSheet::share); };
    out.push_back(std::move(share));
    // The lock changes two things: the missing cut is no longer given as a reason, and the row
    // opens the deliver sheet instead of the share sheet.
    auto exportItem = action("export", "square.and.arrow.up.on.square", "Export…", caps(ShortcutAction::exportFilm),
                             {"deliver", "render"}, locked ? std::nullopt : noCut);
    // locked is a member, so a plain capture isn't possible. The initialiser copies its value into
    // the closure, which would otherwise have to reach back into the struct.
    exportItem.run = [m, locked = locked] { m->state().setSheet(locked ? ActiveSheet::deliver : ActiveSheet::share); };
    out.push_back(std::move(exportItem));
    // The missing cut is named first. Whether the film is open from disk is asked only when there
    // is a cut, so the user sees one obstacle at a time.
    std::optional<std::string> timeline = noCut;
    if (!timeline && !film.runtime()) timeline = "This film isn’t open from disk";
    auto exportTimeline =
        action("exportTimeline", "film.stack", "Export for an Editing App…", {},
               {"final cut", "resolve", "premiere", "fcpxml", "xml", "timeline", "colorist", "hand off"}, timeline);
    exportTimeline.run = [m, platform] { FilmActions(*m, platform).exportTimeline(); };
    out.push_back(std::move(exportTimeline));
    auto footage = action("footage", "square.and.arrow.down", "Bring footage…", caps(ShortcutAction::bringFootage),
                          {"import", "media"});
    footage.run = [m] { m->imports().chooseFootage(false); };
    out.push_back(std::move(footage));
    // Differs from the row above in the flag given to chooseFootage: false there, true here.
    auto footageFolder =
        action("footageFolder", "folder", "Bring a folder of footage…", {}, {"import", "media", "folder", "card"});
    footageFolder.run = [m] { m->imports().chooseFootage(true); };
    out.push_back(std::move(footageFolder));

    const bool hasScript = film.script().has_value();
    // Keeps one id whether or not there is a script, and only the title changes. No kind is passed
    // on here, whereas the story row below asks for a story outright.
    auto script = action("bringScript", "doc.text", hasScript ? "Bring in a new draft…" : "Bring in a script…", {},
                         {"script", "screenplay", "fountain", "draft"});
    script.run = [m] { m->prep().chooseScript(std::nullopt); };
    out.push_back(std::move(script));
    if (hasScript) {
      const bool story = film.prep().scriptKind() == ScriptKind::story;
      auto again =
          action("readAgain", story ? "doc.text" : "text.book.closed", story ? "Read as a script…" : "Read as a story…",
                 {}, {"story", "script", "treatment", "wrong", "kind"});
      // Offers the kind the script is not read as now: a story can be read again as a script, and
      // anything else as a story. The kind is fixed when the list is built, so the run matches the
      // title.
      again.run = [m, story] { m->prep().readAgain(story ? ScriptKind::script : ScriptKind::story); };
      out.push_back(std::move(again));
    } else {
      auto story =
          action("bringStory", "text.book.closed", "Bring in a story…", {}, {"story", "treatment", "outline", "beats"});
      story.run = [m] { m->prep().chooseScript(ScriptKind::story); };
      out.push_back(std::move(story));
    }
    // Left out altogether, not disabled, when there is no breakdown or it isn't OK.
    if (film.breakdown() && film.breakdown()->isOK()) {
      auto print = action("printShootList", "printer", "Print shoot list…", {}, {"shot list", "call sheet", "setups"});
      print.run = [m] { m->prep().printShootList(); };
      out.push_back(std::move(print));
    }
    auto relink =
        action("relink", "externaldrive", "Find missing footage…", {}, {"relink", "offline", "drive"},
               film.layers().missingTakes() == 0 ? std::optional<std::string>("No footage is missing") : std::nullopt);
    relink.run = [m] { m->state().setSheet(ActiveSheet::relink); };
    out.push_back(std::move(relink));
    auto reveal = action("reveal", "folder", "Show film in Files", {}, {"library", "reveal"});
    reveal.run = [m, platform] { FilmActions(*m, platform).revealInFinder(); };
    out.push_back(std::move(reveal));
  }
}

void ActionList::playback() {
  FilmModel* const m = model;
  PlatformServices* const platform = services;
  {
    // Decides the icon and the title. The run toggles whatever state it finds, so this item
    // follows the playback and not its own title if the two have drifted apart.
    const bool playing = film.playback().playing();
    auto play = action("play", playing ? "pause.fill" : "play.fill", playing ? "Pause" : "Play",
                       caps(ShortcutAction::playPause));
    play.keepsOpen = true;
    play.run = [m] { m->playback().togglePlayback(); };
    out.push_back(std::move(play));

    // One row of the tables below. The film is a parameter of run, so most of the functions in the
    // tables need to capture nothing.
    struct Move {
      std::string name, icon, title;
      Caps keys;
      bool needsWatch;
      std::function<void(FilmModel&)> run;
    };
    // For shuttle and step the sign gives the direction, and shuttle(0) is the stop between the
    // two.
    const std::vector<Move> transport = {
        {"back", "backward.fill", "Play backward", {"J"}, true, [](FilmModel& f) { f.playback().shuttle(-1); }},
        {"stop", "stop.fill", "Stop", {"K"}, true, [](FilmModel& f) { f.playback().shuttle(0); }},
        {"forward", "forward.fill", "Play forward", {"L"}, true, [](FilmModel& f) { f.playback().shuttle(1); }},
        {"prevFrame", "chevron.left", "Previous frame", {"←"}, true, [](FilmModel& f) { f.playback().step(-1); }},
        {"nextFrame", "chevron.right", "Next frame", {"→"}, true, [](FilmModel& f) { f.playback().step(1); }},
        {"backSecond",
         "gobackward",
         "Back one second",
         {"Shift", "←"},
         true,
         [](FilmModel& f) {
           // Playback is stopped before the position is read, so the second is counted from where
           // the picture came to rest. From 12.5 the target is 11.5.
           pause(f);
           f.playback().seek(f.playback().position() - 1);
         }},
        {"forwardSecond",
         "goforward",
         "Forward one second",
         {"Shift", "→"},
         true,
         [](FilmModel& f) {
           pause(f);
           f.playback().seek(f.playback().position() + 1);
         }},
    };
    for (const auto& t : transport) {
      auto item = action(t.name, t.icon, t.title, T::caps(t.keys), {}, t.needsWatch ? watch : std::nullopt);
      item.keepsOpen = true;
      // Copied out, because t refers into a vector that is gone by the time the item runs. The
      // loop over moves needs the same copy.
      auto run = t.run;
      item.run = [m, run] { run(*m); };
      out.push_back(std::move(item));
    }

    // The same condition as "Watch through", with its own wording.
    auto history =
        action("history", "clock.arrow.circlepath", "Every cut", caps(ShortcutAction::history),
               {"history", "changelog", "cuts", "older"},
               (film.rooms().isShown(Room::cut) && hasCut) ? std::nullopt : std::optional<std::string>("No cuts yet"));
    history.run = [m] { m->changes().showCutHistory(); };
    out.push_back(std::move(history));

    // These rows are built without a reason, so they stay enabled even when there is nothing to
    // watch. The scene jumps go through FilmActions and so have to capture the platform.
    const std::vector<Move> moves = {
        {"prevScene",
         "chevron.up",
         "Previous scene",
         {"↑"},
         false,
         [platform](FilmModel& f) { FilmActions(f, platform).jumpScene(-1); }},
        {"nextScene",
         "chevron.down",
         "Next scene",
         {"↓"},
         false,
         [platform](FilmModel& f) { FilmActions(f, platform).jumpScene(1); }},
        {"start",
         "backward.end",
         "Go to start",
         {"Home"},
         false,
         [](FilmModel& f) {
           pause(f);
           f.playback().seek(0);
         }},
        {"end",
         "forward.end",
         "Go to end",
         {"End"},
         false,
         [](FilmModel& f) {
           pause(f);
           // Goes to the time of the last frame, worked out when the item runs, so it fits the
           // film as it is then.
           f.playback().seek(CommandCatalog::endTarget(f));
         }},
    };
    for (const auto& t : moves) {
      auto item = action(t.name, t.icon, t.title, T::caps(t.keys));
      item.keepsOpen = true;
      auto run = t.run;
      item.run = [m, run] { run(*m); };
      out.push_back(std::move(item));
    }

    auto timecode = action("timecode", "clock", "Go to a time…", caps(ShortcutAction::goToTimecode));
    timecode.run = [m, platform] { FilmActions(*m, platform).askForTimecode(); };
    out.push_back(std::move(timecode));
    auto copy = action("copyTimecode", "clock", "Copy time", caps(ShortcutAction::copyTimecode));
    // The time shown is the position when the list was built. The copying is left to copyTimecode,
    // which runs later.
    copy.sub = PlainTime::text(film.playback().position());
    copy.run = [m, platform] { FilmActions(*m, platform).copyTimecode(); };
    out.push_back(std::move(copy));
    for (bool start : {true, false}) {
      auto item = action(start ? "rangeIn" : "rangeOut", "arrow.left.and.right",
                         start ? "Start a stretch here" : "End the stretch here", T::caps({start ? "I" : "O"}));
      item.keepsOpen = true;
      item.run = [m, start] {
        toCut(*m);
        setStretchEdge(*m, start);
      };
      out.push_back(std::move(item));
    }
    // Without a player the film counts as not muted, so the row reads "Mute". The run asks the
    // player again and flips what it finds, or does nothing if there is none.
    const bool muted = film.playback().player() && film.playback().player()->muted();
    auto mute = action("mute", muted ? "speaker.wave.2" : "speaker.slash", muted ? "Unmute" : "Mute",
                       caps(ShortcutAction::mute));
    mute.keepsOpen = true;
    mute.run = [m] {
      if (auto* p = m->playback().player()) p->setMuted(!p->muted());
    };
    out.push_back(std::move(mute));
  }
}

void ActionList::application() {
  FilmModel* const m = model;
  if (app_) {
    AppModel* app = app_;
    auto make = action("newFilm", "plus", "New film…", caps(ShortcutAction::newFilm));
    make.run = [app] { app->newFilm("Untitled film"); };
    out.push_back(std::move(make));
    auto open = action("openFilm", "folder", "Open a film…", caps(ShortcutAction::openFilm));
    open.run = [app] { app->chooseFilm(); };
    out.push_back(std::move(open));
    auto films = action("films", "film", "Films", caps(ShortcutAction::films), {"projects", "library", "close"});
    // The cast drops closeFilm's result on purpose; nothing here depends on it.
    films.run = [app] { (void)app->closeFilm(); };
    out.push_back(std::move(films));
  }
  {
    auto shortcuts = action("shortcuts", "keyboard", "Keyboard shortcuts", T::caps({"?"}), {"keys", "help"});
    shortcuts.run = [m] { m->layers().setShowShortcuts(true); };
    out.push_back(std::move(shortcuts));
    auto settings = action("settings", "gearshape", "Settings…", T::caps({"Ctrl", ","}), {"preferences"});
    // auto drops the reference, so this is a copy the closure can keep after the struct is gone.
    // An empty handler makes the row do nothing.
    auto openSettings = openSettings_;
    settings.run = [openSettings] {
      if (openSettings) openSettings("general", std::nullopt);
    };
    out.push_back(std::move(settings));
    auto full = action("fullScreen", "arrow.up.left.and.arrow.down.right", "Enter full screen",
                       caps(ShortcutAction::fullScreen));
    // The window is looked up when the item runs, not when the list is built, and there may be
    // none with the focus. One that is already full screen goes back to normal.
    full.run = [] {
      QWindow* window = QGuiApplication::focusWindow();
      if (!window) return;
      if (window->windowStates() & Qt::WindowFullScreen)
        window->showNormal();
      else
        window->showFullScreen();
    };
    out.push_back(std::move(full));
  }
}

}  // namespace

// Gathers the facts the groups share once, runs the groups in their fixed order and hands over the
// list. The items point at the film and, where there is one, the app, so both must outlive them.
std::vector<CommandItem> CommandCatalog::actionItems() const {
  const bool watchable = somethingToWatch(model_);
  // The values are matched to the members of ActionList by position, so a new member there has to
  // be added here in the same place. Two neighbours of the same type, such as the flags, would
  // swap without an error.
  ActionList list{model_,
                  &model_,
                  app_,
                  openSettings_,
                  model_.platform,
                  watchable,
                  model_.directing().pictureLocked,
                  !model_.cuts().empty(),
                  watchable ? std::nullopt : std::optional<std::string>("Nothing to watch yet"),
                  {}};
  list.rooms();
  list.notes();
  list.locks();
  list.answers();
  list.freedom();
  list.connecting();
  list.sharing();
  list.playback();
  list.application();
  // out is a member of a local, not a local itself, so without the move the whole list would be
  // copied.
  return std::move(list.out);
}

// The start of the last frame, not the length of the film: at the full length there is no frame
// left to show.
double CommandCatalog::endTarget(const FilmModel& film) {
  return film.playback().lastFrameTime();
}

}  // namespace korvessan
