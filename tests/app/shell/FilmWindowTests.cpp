/*
 * Checks what the film window shows and does around an open film: toasts, the sweep line, the room
 * switcher, titlebar texts, and the actions and note menu that go with it. Most tests change the
 * film's layers or state and then read the window or the plain functions of ShellRules. Time is a
 * manual clock shared with the window, so waits end exactly when a test advances it. The unlock
 * and note tests work on a stored project instead: they prepare it through the store, open a
 * FilmModel on its folder, act through the model, and read the result back from the store or the
 * database.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/UndoManager.hpp"
#include "app/shell/ContextMenus.hpp"
#include "app/shell/FilmActions.hpp"
#include "app/shell/FilmWindowView.hpp"
#include "app/shell/ShellRules.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace korvessan {
namespace {

using testing::AppPlaces;
using testing::DirectingFixture;
using testing::FakePlatform;
using testing::sec;
using testing::sqliteShell;

class FilmWindowTest : public ::testing::Test {
protected:
  AppPlaces places;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<FilmModel> film = SampleFilm::make(Room::dailies);
  // Declared last because makeView() uses the clock and the film, which must exist by then. It is
  // also destroyed first, while the film it points to is still there.
  std::unique_ptr<FilmWindowView> view = makeView();

  std::unique_ptr<FilmWindowView> makeView() {
    auto v = std::make_unique<FilmWindowView>();
    // The clock goes in before the film, because a film that already shows a toast starts its wait
    // as it is set.
    v->setClock(clock);
    v->setFilm(film.get());
    return v;
  }
  Toast toast(const char* title, bool action = false) {
    Toast t = Toast::make(title);
    if (action) t.actionTitle = "Show";
    return t;
  }
  std::string shown() const { return film->layers().toast() ? film->layers().toast()->title : "(none)"; }
};

TEST_F(FilmWindowTest, AToastShowsFourSecondsOrEightWithAnAction) {
  struct Case {
    bool action;
    double last;  // still shown here
    double gone;  // cleared here
  };
  // Each case stops a hundredth of a second short, then takes the last step: 3.99 and 0.01 make 4
  // seconds without an action, 7.99 and 0.01 make 8 with one.
  for (const auto& c : {Case{false, 3.99, 4.0}, Case{true, 7.99, 8.0}}) {
    film->layers().setToast(toast("Saved", c.action));
    clock->advance(c.last);
    EXPECT_EQ(shown(), "Saved") << c.action;
    clock->advance(c.gone - c.last);
    EXPECT_EQ(shown(), "(none)") << c.action;
  }
}

TEST_F(FilmWindowTest, ANewerToastKeepsItsWholeWait) {
  film->layers().setToast(toast("First"));
  clock->advance(3);
  film->layers().setToast(toast("Second"));
  // 4.5 seconds have passed since the first toast, so its 4 second wait is over, but the second is
  // only 1.5 old. It lasts through 2.49 more, at 3.99, and goes with the last hundredth.
  clock->advance(1.5);  // the first wait has ended
  EXPECT_EQ(shown(), "Second");
  clock->advance(2.49);
  EXPECT_EQ(shown(), "Second");
  clock->advance(0.01);
  EXPECT_EQ(shown(), "(none)");

  // Cleared early, then a new toast before the old wait ends.
  film->layers().setToast(toast("Third"));
  clock->advance(1);
  ShellRules::toastDismiss(*film);
  film->layers().setToast(toast("Fourth"));
  // 4.5 seconds after the third toast was set, past the end of its wait, yet the fourth is 3.5
  // old. Dismissing a toast must therefore end its wait too, or the old one would clear the
  // newcomer.
  clock->advance(3.5);
  EXPECT_EQ(shown(), "Fourth");

  // The same toast set again keeps its first wait.
  Toast same = toast("Fifth");
  film->layers().setToast(same);
  clock->advance(2);
  // Set again two seconds in. It goes after four seconds in all, where a wait begun afresh would
  // have kept it until six.
  film->layers().setToast(same);
  clock->advance(2);
  EXPECT_EQ(shown(), "(none)");
}

TEST_F(FilmWindowTest, AWindowGoneNeverClearsTheFilmsToast) {
  film->layers().setToast(toast("Kept"));
  // The wait belongs to the window and has to end with it. One left running would fire at four
  // seconds and clear a toast that a newer window may be showing.
  view.reset();  // the window was rebuilt for another film meanwhile
  clock->advance(10);
  EXPECT_EQ(shown(), "Kept");
}

TEST_F(FilmWindowTest, ToastButtons) {
  struct Case {
    const char* name;
    bool actionTitle, run, second, fullBleed;
    bool hasAction, hasSecond;
  };
  const Case cases[] = {
      {"action title alone", true, false, false, false, true, false},
      {"run alone, in the window", false, true, false, false, false, false},
      {"run alone, over the screening", false, true, false, true, true, false},
      {"second over the screening", true, true, true, true, true, false},
      {"second in the window", true, true, true, false, true, true},
  };
  for (const auto& c : cases) {
    Toast t = Toast::make("Done");
    if (c.actionTitle) t.actionTitle = "Open";
    if (c.run) t.run = [] {};
    if (c.second) {
      t.secondTitle = "Undo";
      t.secondRun = [] {};
    }
    // An action shows if it has a title, or over the full-bleed screening if there is only
    // something to run. The second button appears only in the window, so the same toast has two
    // buttons there and one over the screening.
    auto closures = ShellRules::toastClosures(t, c.fullBleed);
    EXPECT_EQ(closures.action, c.hasAction) << c.name;
    EXPECT_EQ(closures.second, c.hasSecond) << c.name;
  }

  // An action title without a run clears the toast and goes to the cut room.
  Toast t = Toast::make("Cut 4 is in");
  t.actionTitle = "Watch";
  film->layers().setToast(t);
  view->toastAction();
  EXPECT_EQ(shown(), "(none)");
  EXPECT_EQ(film->room(), Room::cut);

  // A run clears first, then runs: it sees no toast.
  int runs = 0;
  Toast r = Toast::make("Marked");
  r.actionTitle = "Write";
  // Because the toast is cleared before the run, a run can put up a toast of its own without
  // having it wiped afterwards.
  r.run = [&] {
    ++runs;
    EXPECT_FALSE(film->layers().toast());
  };
  film->layers().setToast(r);
  view->toastAction();
  EXPECT_EQ(runs, 1);

  // Placement.
  EXPECT_EQ(ShellRules::toastPlacement(false).edgePadding, 96);
  EXPECT_FALSE(ShellRules::toastPlacement(false).top);
  EXPECT_EQ(ShellRules::toastPlacement(true).edgePadding, 70);
  EXPECT_EQ(ShellRules::toastPlacement(true).sidePadding, 20);
}

TEST_F(FilmWindowTest, TheSweepCrossesAndEndsOnItsOwnWait) {
  // The line rests at -1 and goes to 1 as it crosses. Going back to -1 is a separate step with its
  // own animation.
  EXPECT_EQ(view->sweep(), -1);
  film->layers().raiseSweepToken();
  EXPECT_EQ(view->sweep(), 1);
  EXPECT_EQ(view->sweepAnimation()["name"].toString(), "sweep");
  EXPECT_EQ(view->sweepAnimation()["duration"].toInt(), 900);
  clock->advance(1);
  // The second raise must cancel the first wait, which would have ended 1.3 seconds from here. The
  // line is still across at 2.29 seconds and settles at 2.3, counted from this raise.
  film->layers().raiseSweepToken();  // a second cut a second later starts over
  EXPECT_EQ(view->sweep(), 1);
  clock->advance(2.29);
  EXPECT_EQ(view->sweep(), 1);
  clock->advance(0.01);  // the first wait ends the line 2.3 s after the second began
  EXPECT_EQ(view->sweep(), -1);
  EXPECT_EQ(view->sweepAnimation()["name"].toString(), "settle");

  // Reduce motion is read as each step starts.
  AppPreferences::set("reduceMotion", std::string("on"));
  film->layers().raiseSweepToken();
  EXPECT_EQ(view->sweepAnimation()["name"].toString(), "reduced");
  EXPECT_EQ(view->sweepAnimation()["duration"].toInt(), 220);
}

TEST_F(FilmWindowTest, NoHandlerRunsForTheFirstValues) {
  // Both values are set before the window below gets its film. A token already at 3 must be taken
  // as the starting point, not as a cut that just came in.
  film->layers().setSweepToken(3);
  film->layers().setToast(toast("Before"));
  FilmWindowView late;
  late.setClock(clock);
  late.setFilm(film.get());
  EXPECT_EQ(late.sweep(), -1);
  // The toast already showing is timed from when the window came.
  clock->advance(4);
  EXPECT_EQ(shown(), "(none)");
}

TEST_F(FilmWindowTest, TheRoomSwitcher) {
  film = SampleFilm::make(Room::cut);
  auto rooms = ShellRules::rooms(*film);
  ASSERT_EQ(rooms.size(), 3u);
  struct Expect {
    const char* title;
    bool selected, enabled;
    const char* help;
  };
  // A room that can be entered names its shortcut in the help; one that can't gives the reason
  // instead. The shortcut's number is the room's own and not its place in the row, so Dailies
  // comes first here and is still 3.
  const Expect expected[] = {{"Dailies", false, true, "Dailies (Ctrl+3)"},
                             {"Cut", true, true, "Cut (Ctrl+4)"},
                             {"Finish", false, false, "Lock picture first"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rooms[i].title, expected[i].title);
    EXPECT_EQ(rooms[i].selected, expected[i].selected) << expected[i].title;
    EXPECT_EQ(rooms[i].enabled, expected[i].enabled) << expected[i].title;
    EXPECT_EQ(rooms[i].help, expected[i].help);
  }
  // The director's drafts count on the cut room, in the director's colours.
  ASSERT_TRUE(rooms[1].badge);
  EXPECT_TRUE(rooms[1].badge->second);

  // Without kept cuts the cut room can't be entered, and a click is refused.
  film->state().setCuts({});
  // Leaves the cut room, so the refused click below can be seen: had it been let through, the room
  // would have changed from Dailies.
  film->state().setRoom(Room::dailies);
  rooms = ShellRules::rooms(*film);
  auto cut = std::find_if(rooms.begin(), rooms.end(), [](auto& r) { return r.room == Room::cut; });
  ASSERT_NE(cut, rooms.end());
  EXPECT_EQ(cut->help, "Nothing to watch yet");
  // The window was built on the fixture's first film, and this test has put another in its place,
  // so the window is given the new one before it is used.
  view->setFilm(film.get());
  view->go("cut");
  EXPECT_EQ(film->room(), Room::dailies);

  // Numbers stay fixed whichever rooms show.
  EXPECT_EQ(ShellRules::roomNumber(Room::script), 1);
  EXPECT_EQ(ShellRules::roomNumber(Room::finish), 5);
}

TEST_F(FilmWindowTest, TitlebarTexts) {
  EXPECT_EQ(ShellRules::backHelp(true, false), "Back to Films. This empty film is discarded (Ctrl+[)");
  EXPECT_EQ(ShellRules::backHelp(true, true), "Back to Films (Ctrl+[)");
  EXPECT_EQ(ShellRules::backHelp(false, false), "Back to Films (Ctrl+[)");

  EXPECT_EQ(ShellRules::cutPickerText(*film), "Cut 3");
  Turnover assembly;
  assembly.id = "turnover-a";
  assembly.kind = "assembly";
  assembly.state = TurnoverState::cutting;
  // Sets up the order of choice: a cut being watched is named first, then an assembly still being
  // cut, and only with neither does the picker say there are none.
  film->state().setTurnovers({assembly});
  EXPECT_EQ(ShellRules::cutPickerText(*film), "Cut 3");  // a watched cut wins
  film->state().setCuts({});
  EXPECT_EQ(ShellRules::cutPickerText(*film), "Assembly");
  film->state().setTurnovers({});
  EXPECT_EQ(ShellRules::cutPickerText(*film), "No cuts yet");

  struct Case {
    bool enabled, sheet;
    std::optional<std::string> help;
    bool steel, disabled;
    std::string shownHelp;
  };
  const Case cases[] = {
      {true, false, "Turn over (Ctrl+↩)", true, false, "Turn over (Ctrl+↩)"},
      {true, true, std::nullopt, false, true, "Send (Ctrl+↩)"},
      {false, false, std::nullopt, true, true, "Send (Ctrl+↩)"},
  };
  // The look takes steel whenever no sheet is up, even for a disabled action, while an open sheet
  // disables the button whatever the action says. An action without help gets its title with the
  // shortcut, as in "Send (Ctrl+↩)".
  for (const auto& c : cases) {
    PrimaryAction a;
    a.title = c.help ? "Turn over" : "Send";
    a.enabled = c.enabled;
    a.help = c.help;
    auto look = ShellRules::primaryLook(a, c.sheet, false);
    EXPECT_EQ(look.steel, c.steel);
    EXPECT_EQ(look.disabled, c.disabled);
    EXPECT_EQ(look.help, c.shownHelp);
  }
}

// Keeps each text sent to the clipboard, so a test can check both what was copied and how many
// times.
class RecordingPlatform : public FakePlatform {
public:
  std::vector<std::string> copied;
  void setClipboard(const std::string& text) override { copied.push_back(text); }
};

TEST_F(FilmWindowTest, CopyTimeTellsInAToast) {
  RecordingPlatform platform;
  FilmActions(*film, &platform).copyTimecode();  // the sample film stands at 46.5 s
  ASSERT_EQ(platform.copied.size(), 1u);
  // The part of a second is dropped, not rounded: 46.5 gives 0:46, and the toast repeats the same
  // text.
  EXPECT_EQ(platform.copied[0], "0:46");
  EXPECT_EQ(shown(), "Copied 0:46");
}

class UnlockTest : public DirectingFixture {
protected:
  AppPlaces places;
};

TEST_F(UnlockTest, UnlockingAsksFirstAndCancelChangesNothing) {
  // Locked through the store before the model is opened, so the model finds the lock as it loads.
  store->directing().lockPicture(std::nullopt, true);
  FilmModel film{std::filesystem::path(folder())};
  ASSERT_TRUE(film.directing().pictureLocked);
  FakePlatform platform;
  platform.alertAnswer = 1;  // Cancel
  FilmActions(film, &platform).confirmUnlockPicture();
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Unlock picture?");
  EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Unlock Picture", "Cancel"}));
  EXPECT_EQ(platform.alerts[0].destructive, 0);
  EXPECT_TRUE(film.directing().pictureLocked);

  platform.alertAnswer = 0;
  FilmActions(film, &platform).confirmUnlockPicture();
  EXPECT_FALSE(film.directing().pictureLocked);
  // Read from the store and not from the model, to show that the unlock was written and isn't only
  // in the model's memory.
  EXPECT_FALSE(store->directing().directingState().pictureLocked);
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

class NoteMenuTest : public DirectingFixture {
protected:
  AppPlaces places;

  // The entry titled so, and its place.
  static const GateMenuEntry& entry(const std::vector<GateMenuEntry>& entries, const std::string& title) {
    // Looks at one level only, so a submenu's entries need a call of their own. The reference
    // points into the list passed in, which the caller must keep for as long as the entry is used.
    for (const auto& e : entries)
      if (e.title == title) return e;
    // Static because a reference to it is returned and has to outlive the call. The failure
    // recorded next doesn't stop the test.
    static const GateMenuEntry none;
    ADD_FAILURE() << title;
    return none;
  }
};

TEST_F(NoteMenuTest, ChoosingAKindStoresItOnceWithoutUndo) {
  auto written = note("Tighter here", NoteFields{}, MediaRange(sec(2), sec(3)));
  auto turned = note("Longer there");
  // Turned over before the model opens, so the model loads one note that can still be changed and
  // one that can't.
  store->turnovers().turnOver({turned.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  FilmModel film{std::filesystem::path(folder())};
  UndoManager undo;
  // Attached so that the later check means something: the model has somewhere to register an undo,
  // and choosing a kind must leave it empty.
  film.setUndoManager(&undo);
  const std::string events = "SELECT count(*) FROM events WHERE kind = 'feedback.updated'";
  const std::string before = sqliteShell(databasePath(), events);

  auto menu = NoteContextMenu::entries(film, *film.queries().note(written.id));
  const auto& kind = entry(menu, "Kind");
  ASSERT_EQ(kind.kind, GateMenuEntry::Kind::submenu);
  EXPECT_FALSE(kind.disabled);
  std::vector<std::string> titles;
  for (const auto& k : kind.entries) titles.push_back(k.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Feeling", "Story", "Pace", "Picture", "Sound", "None"}));
  EXPECT_TRUE(kind.entries.back().checked);  // no kind yet
  entry(kind.entries, "Pace").action();

  // The shell's answer ends in a newline, which stoi ignores and the expected text adds back:
  // "0\n" before must be "1\n" after. One choice makes exactly one event.
  EXPECT_EQ(sqliteShell(databasePath(), events), std::to_string(std::stoi(before) + 1) + "\n");
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT summary FROM events ORDER BY id DESC LIMIT 1"), "Updated a note\n");
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT json_extract(payload, '$.kind') FROM comments WHERE id = '" + written.id + "'"),
            "pace\n");
  EXPECT_EQ(film.queries().note(written.id)->kind, NoteKind::pace);  // reloaded
  EXPECT_FALSE(undo.canUndo());
  // The menu built again checks the stored kind and names it as its hint.
  auto again = NoteContextMenu::entries(film, *film.queries().note(written.id));
  EXPECT_EQ(entry(again, "Kind").key, "Pace");

  // A turned-over note's kinds can't be chosen.
  auto turnedMenu = NoteContextMenu::entries(film, *film.queries().note(turned.id));
  EXPECT_TRUE(entry(turnedMenu, "Kind").disabled);
  EXPECT_TRUE(entry(turnedMenu, "Edit Note").disabled);
  EXPECT_TRUE(entry(turnedMenu, "Remove Note").disabled);

  // The link names the project and the note's number.
  EXPECT_EQ(NoteContextMenu::link(film, *film.queries().note(written.id)),
            "korvessan://film/" + film.project()->id + "/note/" + std::to_string(*written.number));
}

}  // namespace
}  // namespace korvessan
