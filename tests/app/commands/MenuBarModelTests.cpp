// The menus as data in four states of the film: none open, a new film still
// in onboarding, the sample film at cut 3 in the cut room (and in dailies),
// and the same film with the picture locked: each menu's titles, which are
// disabled, and the keys they carry.

#include "app/AppTestSupport.hpp"
#include "app/commands/MenuBarModel.hpp"
#include "app/commands/ShortcutStore.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/models/FilmScreenings.hpp"
#include "app/models/FilmState.hpp"
#include "core/Version.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace korvessan;

namespace {

using Menus = std::vector<MenuBarMenu>;

// Returns a reference into the given menus, so they have to outlive its use. A missing title
// throws, which fails the test with a name and not with an invalid access.
const MenuBarMenu& menu(const Menus& menus, const std::string& title) {
  for (const auto& m : menus)
    if (m.title == title) return m;
  throw std::runtime_error("no menu " + title);
}

// Looks only at the top level of one menu and returns the first entry with the title; the entries
// of a submenu are reached through the result. Naming the menu matters because a title such as
// "Keyboard Shortcuts" stands in both View and Help.
const GateMenuEntry& entry(const Menus& menus, const std::string& menuTitle, const std::string& title) {
  for (const auto& e : menu(menus, menuTitle).entries)
    if (e.kind != GateMenuEntry::Kind::separator && e.title == title) return e;
  throw std::runtime_error("no item " + title + " in " + menuTitle);
}

// Separators are written as a dash, so a comparison also covers where the lines between groups
// fall.
std::vector<std::string> titles(const MenuBarMenu& m) {
  std::vector<std::string> out;
  for (const auto& e : m.entries) out.push_back(e.kind == GateMenuEntry::Kind::separator ? "—" : e.title);
  return out;
}

// Names each disabled entry with its menu, since titles repeat across menus. Entries inside
// submenus are not visited.
std::vector<std::string> disabled(const Menus& menus) {
  std::vector<std::string> out;
  for (const auto& m : menus)
    for (const auto& e : m.entries)
      if (e.kind != GateMenuEntry::Kind::separator && e.disabled) out.push_back(m.title + " › " + e.title);
  return out;
}

// The model accepts a null film, and here the full lists are compared, so an added, removed or
// moved item shows up at once.
TEST(MenuBar, TheNineMenusInOrder) {
  const Menus menus = MenuBarModel::menus(nullptr, nullptr, nullptr);
  std::vector<std::string> names;
  for (const auto& m : menus) names.push_back(m.title);
  EXPECT_EQ(names, (std::vector<std::string>{"Korvessan", "File", "Edit", "View", "Film", "Cut", "Playback", "Window",
                                             "Help"}));
  EXPECT_EQ(titles(menu(menus, "File")),
            (std::vector<std::string>{"New Film…", "New Film from a Script…", "New Film from a Story…", "Open…",
                                      "Open Recent", "—", "Bring Footage…", "Bring a Folder of Footage…",
                                      "Bring In a Script…", "Bring In a Story…", "Print Shoot List…",
                                      "Find Missing Footage…", "—", "Share Cut…", "Export…",
                                      "Export for an Editing App…", "—", "Show in Files", "Close Window"}));
  EXPECT_EQ(titles(menu(menus, "Edit")),
            (std::vector<std::string>{"Undo", "Redo", "—", "Cut", "Copy", "Paste", "Delete", "Select All", "—",
                                      "Copy Time", "—", "Find…"}));
  EXPECT_EQ(entry(menus, "Edit", "Delete").shortcut, std::nullopt);
  EXPECT_EQ(titles(menu(menus, "Help")), (std::vector<std::string>{"Keyboard Shortcuts", "How Korvessan Works", "—",
                                                                   "Connect an Editor…", "—", "Show Korvessan Log"}));
}

// Looks for each name in the disabled list and does not compare the whole list, so items named in
// neither loop are left open.
TEST(MenuBar, WithNoFilmOnlyWhatNeedsNoneStaysOn) {
  const Menus menus = MenuBarModel::menus(nullptr, nullptr, nullptr);
  const auto off = disabled(menus);
  for (const char* item : {"Window › Films",
                           "File › Bring Footage…",
                           "File › Bring a Folder of Footage…",
                           "File › Bring In a Script…",
                           "File › Bring In a Story…",
                           "File › Print Shoot List…",
                           "File › Find Missing Footage…",
                           "File › Share Cut…",
                           "File › Export…",
                           "File › Export for an Editing App…",
                           "Edit › Copy Time",
                           "Edit › Find…",
                           "View › Command Menu",
                           "View › Keyboard Shortcuts",
                           "View › Show Transcript Captions",
                           "Film › How Much Freedom",
                           "Film › Lock Current Scene",
                           "Cut › Watch Through",
                           "Playback › Play",
                           "Playback › Mute",
                           "Help › Keyboard Shortcuts"})
    EXPECT_NE(std::find(off.begin(), off.end(), item), off.end()) << item;
  for (const char* item : {"File › New Film…", "File › Open…", "File › Show in Files", "File › Close Window",
                           "Help › Connect an Editor…", "Film › Film Settings…", "Window › Library"})
    EXPECT_EQ(std::find(off.begin(), off.end(), item), off.end()) << item;
  // The freedom picker shows the stored default.
  const auto& freedom = entry(menus, "Film", "How Much Freedom");
  // Stops if the count is wrong, because the next lines index the second choice.
  ASSERT_EQ(freedom.entries.size(), 3u);
  EXPECT_TRUE(freedom.entries[1].checked);
  EXPECT_EQ(freedom.entries[1].title, "Read between the lines");
  // Copy Request shows when no film is open, disabled.
  EXPECT_TRUE(entry(menus, "Film", "Copy Request for Your Editor").disabled);
}

// The shortcut is the sequence that triggers the item and the key is the text shown beside it.
// They differ for Return, where "Ctrl+Return" is shown as "Ctrl+↩".
TEST(MenuBar, KeysComeFromTheRegistryOnlyWithCtrlAltOrSuper) {
  auto film = SampleFilm::make(Room::cut);
  struct Case {
    std::string menu, item;
    std::optional<std::string> shortcut, key;
  };
  // Items whose key has no modifier carry neither value, as with "Play"; F11 is shown although it
  // has none. "Keyboard Shortcuts" carries its key under Help and not under View, so one sequence
  // does not sit on two items.
  const std::vector<Case> cases = {
      {"File", "New Film…", "Ctrl+N", "Ctrl+N"},
      {"File", "Share Cut 3…", "Ctrl+Shift+S", "Ctrl+Shift+S"},
      {"File", "Close Film", "Ctrl+W", "Ctrl+W"},
      {"Edit", "Copy Time", "Ctrl+Shift+C", "Ctrl+Shift+C"},
      {"Edit", "Undo", "Ctrl+Z", "Ctrl+Z"},
      {"View", "Cut", "Ctrl+4", "Ctrl+4"},
      {"View", "Command Menu", "Ctrl+K", "Ctrl+K"},
      {"View", "Keyboard Shortcuts", std::nullopt, std::nullopt},
      {"View", "Enter Full Screen", "F11", "F11"},
      {"Film", "Lock Current Scene", "Ctrl+L", "Ctrl+L"},
      {"Film", "Lock Picture…", "Ctrl+Shift+L", "Ctrl+Shift+L"},
      {"Film", "Pause Editor", "Ctrl+Alt+.", "Ctrl+Alt+."},
      {"Cut", "Turn Over…", "Ctrl+Return", "Ctrl+↩"},
      {"Cut", "Assemble from Circles", std::nullopt, std::nullopt},
      {"Cut", "Mark This Moment", std::nullopt, std::nullopt},
      {"Playback", "Play", std::nullopt, std::nullopt},
      {"Playback", "Go to a Time…", "Ctrl+Alt+G", "Ctrl+Alt+G"},
      {"Playback", "Mute", "Alt+M", "Alt+M"},
      {"Window", "Films", "Ctrl+Shift+0", "Ctrl+Shift+0"},
      {"Help", "Keyboard Shortcuts", "Ctrl+/", "Ctrl+/"},
  };
  const Menus menus = MenuBarModel::menus(nullptr, film.get(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu + " › " + c.item);
    const auto& e = entry(menus, c.menu, c.item);
    EXPECT_EQ(e.shortcut, c.shortcut);
    EXPECT_EQ(e.key, c.key);
  }
  // In dailies the shared Ctrl+Return moves to the assembly.
  film->state().setRoom(Room::dailies);
  const Menus dailies = MenuBarModel::menus(nullptr, film.get(), nullptr);
  EXPECT_EQ(entry(dailies, "Cut", "Assemble from Circles").shortcut, "Ctrl+Return");
  EXPECT_EQ(entry(dailies, "Cut", "Turn Over…").shortcut, std::nullopt);

  // A key the director changes shows at the next reading; a bare key shows none.
  ShortcutStore::shared().setOverrides(
      {{"commandMenu", KeyCombo{"p", true, false, true, false}}, {"mute", KeyCombo{"m"}}});
  const Menus changed = MenuBarModel::menus(nullptr, film.get(), nullptr);
  EXPECT_EQ(entry(changed, "View", "Command Menu").shortcut, "Ctrl+Alt+P");
  EXPECT_EQ(entry(changed, "Playback", "Mute").shortcut, std::nullopt);
  // The store is shared by the whole process, so the overrides are cleared or later tests would
  // see the changed keys.
  ShortcutStore::shared().setOverrides({});
}

// True means that the window handles the sequence itself, so the menu's item must not take it too.
// The answer depends on the room and on what lies over it.
TEST(MenuBar, KeysTheWindowAnswersItselfStandDown) {
  auto film = SampleFilm::make(Room::cut);
  struct Case {
    std::string sequence;
    std::optional<Room> room;  // none: no film
    bool window;
  };
  // Ctrl+N shows why the film matters: the window answers it when no film is open and leaves it to
  // the menu when one is. Ctrl+L belongs to the window in the cut room but not in dailies.
  for (const auto& c : std::vector<Case>{{"Ctrl+Q", std::nullopt, false},
                                         {"Ctrl+N", std::nullopt, true},
                                         {"Ctrl+N", Room::cut, false},
                                         {"Ctrl+3", Room::dailies, false},
                                         {"Ctrl+L", Room::cut, true},
                                         {"Ctrl+L", Room::dailies, false},
                                         {"Ctrl+F", Room::script, true},
                                         {"Ctrl+F", Room::cut, false},
                                         {"Ctrl+K", Room::cut, false},
                                         {"Ctrl+Return", Room::cut, true}}) {
    SCOPED_TRACE(c.sequence);
    // Without a room the film is left alone and null is passed, which stands for a window with no
    // film open.
    if (c.room) film->state().setRoom(*c.room);
    EXPECT_EQ(MenuBarModel::windowAnswers(c.sequence, c.room ? film.get() : nullptr), c.window);
  }
  // With something over the room its keys stand back, and the menu's items
  // take Ctrl+L and Ctrl+F.
  struct Cover {
    const char* what;
    std::function<void(bool)> set;
  };
  // Each cover is a function that turns it on or off on the same film, so the steps below are
  // written once for all three.
  for (const Cover& cover :
       {Cover{"a sheet",
              [&](bool on) { film->state().setSheet(on ? std::optional(ActiveSheet::brief) : std::nullopt); }},
        Cover{"the command palette", [&](bool on) { film->layers().setShowCommandMenu(on); }},
        Cover{"the shortcuts list", [&](bool on) { film->layers().setShowShortcuts(on); }}}) {
    SCOPED_TRACE(cover.what);
    cover.set(true);
    film->state().setRoom(Room::cut);
    EXPECT_FALSE(MenuBarModel::windowAnswers("Ctrl+L", film.get()));
    film->state().setRoom(Room::script);
    EXPECT_FALSE(MenuBarModel::windowAnswers("Ctrl+F", film.get()));
    // Taking the cover away must give the key back, since the film is still in the script room. It
    // also leaves the film uncovered for the next round.
    cover.set(false);
    EXPECT_TRUE(MenuBarModel::windowAnswers("Ctrl+F", film.get()));
  }
  // A screening covers the cut room.
  film->state().setRoom(Room::cut);
  // The same film and room give both answers, so only the screening can account for the
  // difference.
  film->screenings().setWatchingCut(true);
  EXPECT_FALSE(MenuBarModel::windowAnswers("Ctrl+L", film.get()));
  film->screenings().setWatchingCut(false);
  EXPECT_TRUE(MenuBarModel::windowAnswers("Ctrl+L", film.get()));
}

// Menus are a snapshot of the film and of the shared menu state, so they are built again after
// each change before anything is read from them.
TEST(MenuBar, TheSampleFilmOnboardingAndAPictureLock) {
  auto film = SampleFilm::make(Room::cut);
  // The menu state is shared by the process. Clearing the scene first makes the film's own
  // playhead decide which scene is current.
  MenuState::shared().setSceneID(std::nullopt);
  Menus menus = MenuBarModel::menus(nullptr, film.get(), nullptr);
  // Nothing reported: the scene under the film's own playhead, scene 2.
  EXPECT_FALSE(entry(menus, "Film", "Lock Current Scene").disabled);
  FilmModel empty;
  // The menus here are a temporary that lives until the end of the statement, long enough for the
  // entry's flag to be read.
  EXPECT_TRUE(entry(MenuBarModel::menus(nullptr, &empty, nullptr), "Film", "Lock Current Scene").disabled);
  EXPECT_FALSE(entry(menus, "Cut", "Watch Through").disabled);
  EXPECT_FALSE(entry(menus, "View", "Show Notes").disabled);
  EXPECT_TRUE(entry(menus, "Film", "Unlock Picture…").disabled);
  EXPECT_TRUE(entry(menus, "File", "Find Missing Footage…").disabled);
  const auto& goTo = entry(menus, "Cut", "Go to Cut");
  ASSERT_FALSE(goTo.entries.empty());
  // Adding the flags shows that exactly one cut is marked as the current one.
  int checked = 0;
  for (const auto& c : goTo.entries) checked += c.checked;
  EXPECT_EQ(checked, 1);
  // The film's last cut stands first in the submenu.
  EXPECT_EQ(goTo.entries.front().title, film->cuts().back().name);

  // The id is looked up by scene number. Scene 5 is locked in the sample film, so reporting it
  // turns "Lock Current Scene" into "Unlock Current Scene".
  std::string launch;
  for (const auto& s : film->dailies().scenes)
    if (s.number == 5) launch = s.id;
  MenuState::shared().setSceneID(launch);
  // Any missing footage is enough to enable the search for it; at the start of the test the same
  // item was off.
  MenuState::shared().setMissingCount(3);
  // This assignment replaces the entries that goTo refers to, so goTo must not be used after it.
  menus = MenuBarModel::menus(nullptr, film.get(), nullptr);
  EXPECT_FALSE(entry(menus, "Film", "Unlock Current Scene").disabled);
  EXPECT_FALSE(entry(menus, "File", "Find Missing Footage…").disabled);

  // The directing state is copied, changed and set again as a whole, which keeps its other fields
  // as the sample film had them.
  DirectingState directing = film->directing();
  directing.pictureLocked = true;
  film->state().setDirecting(directing);
  menus = MenuBarModel::menus(nullptr, film.get(), nullptr);
  // A locked picture also holds the scenes: the item for the current scene stays in the menu but
  // can't be used until the picture is unlocked.
  EXPECT_TRUE(entry(menus, "Film", "Unlock Current Scene").disabled);
  EXPECT_TRUE(entry(menus, "Film", "Lock Picture…").disabled);
  EXPECT_FALSE(entry(menus, "Film", "Unlock Picture…").disabled);
  // Puts the shared state back, so that the onboarding film below and later tests don't inherit a
  // scene or a missing count.
  MenuState::shared().setSceneID(std::nullopt);
  MenuState::shared().setMissingCount(0);

  // A new film in onboarding: no rooms and no editor yet; the brief is open to it.
  FilmModel fresh;
  // The checks below rest on the film being in onboarding, so the test stops if a new model no
  // longer starts there.
  ASSERT_TRUE(fresh.rooms().onboardingStep().has_value());
  menus = MenuBarModel::menus(nullptr, &fresh, nullptr);
  for (const char* room : {"Script", "Breakdown", "Dailies", "Cut", "Finish"})
    EXPECT_TRUE(entry(menus, "View", room).disabled) << room;
  EXPECT_TRUE(entry(menus, "Film", "Editor…").disabled);
  EXPECT_FALSE(entry(menus, "Film", "Brief…").disabled);
  EXPECT_TRUE(entry(menus, "Cut", "New Note").disabled);
  // Without a cut the title has no number, unlike "Share Cut 3…" in the sample film, so the lookup
  // itself checks the title too.
  EXPECT_TRUE(entry(menus, "File", "Share Cut…").disabled);
  EXPECT_TRUE(entry(menus, "View", "Show Safe Areas").disabled);
}

}  // namespace

// The third argument is the platform that shows the alert. The fake one records it, which lets the
// message be read after the item's action is called directly.
TEST(MenuBar, AboutShowsTheGeneralPanesVersionLine) {
  korvessan::testing::FakePlatform platform;
  const Menus menus = MenuBarModel::menus(nullptr, nullptr, &platform);
  entry(menus, "Korvessan", "About Korvessan").action();
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Korvessan");
  EXPECT_EQ(platform.alerts[0].informative, MenuBarModel::aboutLine());
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. What
  // follows the bracket is left open.
  EXPECT_EQ(MenuBarModel::aboutLine().rfind(std::string("Korvessan ") + kVersion + " (", 0), 0u)
      << MenuBarModel::aboutLine();
}

// True keeps the sequence with the window in front. Ctrl with a single digit and Ctrl+Return stay
// there, while "Ctrl+Shift+1" and "Ctrl+10" show that neither another modifier nor a second digit
// is accepted.
TEST(MenuBar, TheSettingsWindowKeepsItsOwnTabKeys) {
  for (const auto& [sequence, settings] : std::vector<std::pair<std::string, bool>>{{"Ctrl+1", true},
                                                                                    {"Ctrl+9", true},
                                                                                    {"Ctrl+W", false},
                                                                                    {"Ctrl+Q", false},
                                                                                    {"Ctrl+K", false},
                                                                                    {"Ctrl+Return", true},
                                                                                    {"Ctrl+Shift+1", false},
                                                                                    {"Ctrl+10", false}}) {
    SCOPED_TRACE(sequence);
    EXPECT_EQ(MenuBarModel::otherWindowAnswers(sequence), settings);
  }
}

// The editor counts as paused by the film's flag or by its current run, as
// the editor's popover counts it.
TEST(MenuBar, PauseOrResumeFollowsTheFlagAndTheCurrentRun) {
  struct Case {
    const char* name;
    bool flag;
    std::optional<EditorRunState> run;
    const char* title;
  };
  // A working run keeps the title at "Pause Editor": only a paused run or the film's flag changes
  // it, and either one is enough.
  const Case cases[] = {
      {"nothing paused", false, std::nullopt, "Pause Editor"},
      {"a working run", false, EditorRunState::working, "Pause Editor"},
      {"the film's flag", true, std::nullopt, "Resume Editor"},
      {"the current run paused", false, EditorRunState::paused, "Resume Editor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    DirectingState state = film.directing();
    state.editorPaused = c.flag;
    film.state().setDirecting(state);
    // Without a state no run is added, so the title then depends on the flag alone.
    if (c.run) {
      film.runs().setPreviewStarts(true);
      EditorRun run;
      run.id = "run-1";
      run.job = EditorJob::turnover;
      run.state = *c.run;
      film.runs().setRuns({run});
    }
    const Menus menus = MenuBarModel::menus(nullptr, &film, nullptr);
    // The loop accepts both titles, so a wrong one is reported with its text. The flag catches the
    // case where neither is in the menu and no comparison takes place.
    bool found = false;
    for (const auto& e : menu(menus, "Film").entries)
      if (e.title == "Pause Editor" || e.title == "Resume Editor") {
        EXPECT_EQ(e.title, c.title);
        found = true;
      }
    EXPECT_TRUE(found);
  }
}
