// The network monitor's states as a table of reports on the manual clock;
// the window keys' decisions as a table; and the banners over a real film
// while a stand-in NetworkManager on a private system bus goes from
// connected to disconnected and back, asked of it on each change heard.

#include "app/AppTestSupport.hpp"
#include "app/kit/Announcer.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/system/NetworkMonitor.hpp"
#include "app/rooms/system/SystemBanners.hpp"
#include "app/rooms/system/WindowKeys.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "support/SessionBus.hpp"

#include <gtest/gtest.h>

#include <QNetworkInformation>

#include <unistd.h>

// This executable's own place of the stand-in (tests/CMakeLists.txt).
const char* korvessanTestPath_NETWORK_MANAGER_STAND_IN();

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Reports only when the test says so, as a path monitor would.
struct ScriptedSource : NetworkSource {
  std::vector<Report>* started;
  explicit ScriptedSource(std::vector<Report>* all) : started(all) {}
  void start(Report report) override { started->push_back(std::move(report)); }
};

struct MonitorRig {
  std::vector<NetworkSource::Report> reports;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  double now = 1000;
  NetworkMonitor monitor{[this] { return std::make_unique<ScriptedSource>(&reports); }, clock, [this] { return now; }};
};

TEST(NetworkMonitor, ReportsMoveItBetweenOnlineAndOfflineKeepingTheFirstMoment) {
  struct Step {
    double at;
    bool usable;
    bool online;
    std::optional<double> lastConnected;
  } steps[] = {
      {1001, true, true, std::nullopt},
      {1002, false, false, 1002.0},
      {1003, false, false, 1002.0},
      {1004, true, true, std::nullopt},
  };
  MonitorRig rig;
  EXPECT_TRUE(rig.monitor.online());
  ASSERT_EQ(rig.reports.size(), 1u);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    rig.now = s.at;
    rig.reports.back()(s.usable);
    EXPECT_EQ(rig.monitor.online(), s.online);
    EXPECT_EQ(rig.monitor.lastConnected(), s.lastConnected);
  }
}

TEST(NetworkMonitor, ARetryShowsReconnectingUntilTheNewWatchReportsOrTwoSeconds) {
  struct Case {
    const char* name;
    bool startOnline;
    std::optional<bool> report;  // what the new watch says, if anything
    double wait;
    bool online;
  } cases[] = {
      {"offline, the new watch still sees none", false, false, 0, false},
      {"offline, the new watch says nothing", false, std::nullopt, 2, false},
      {"online, the new watch agrees", true, true, 0, true},
      {"online, the new watch says nothing", true, std::nullopt, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorRig rig;
    rig.reports.back()(c.startOnline);
    const auto moment = rig.monitor.lastConnected();
    rig.now = 5000;
    rig.monitor.retry();
    EXPECT_TRUE(rig.monitor.reconnecting());
    ASSERT_EQ(rig.reports.size(), 2u);
    // The replaced watch is no longer heard.
    rig.reports.front()(!c.startOnline);
    EXPECT_EQ(rig.monitor.online(), c.startOnline);
    if (c.report) rig.reports.back()(*c.report);
    rig.clock->advance(c.wait);
    EXPECT_FALSE(rig.monitor.reconnecting());
    EXPECT_EQ(rig.monitor.online(), c.online);
    EXPECT_EQ(rig.monitor.lastConnected(), moment);
  }
  // Two quick retries: the second replaces the first's watch, each has its
  // own wait, and the first wait to end clears the retry.
  MonitorRig rig;
  rig.monitor.retry();
  rig.clock->advance(1);
  rig.monitor.retry();
  EXPECT_EQ(rig.reports.size(), 3u);
  rig.clock->advance(0.5);
  EXPECT_TRUE(rig.monitor.reconnecting());
  rig.clock->advance(0.6);
  EXPECT_FALSE(rig.monitor.reconnecting());
  rig.clock->advance(1);
  EXPECT_FALSE(rig.monitor.reconnecting());
  EXPECT_EQ(rig.clock->pending(), 0u);
}

TEST(WindowKeys, QuestionMarkTogglesTheOverlayAndEscapeClosesIt) {
  using O = WindowKeys::Outcome;
  struct Case {
    const char* name;
    WindowKeys::Key key;
    O outcome;
  } cases[] = {
      {"? with nothing focused", {.text = "?"}, O::toggleOverlay},
      {"? with the overlay open", {.overlayOpen = true, .text = "?"}, O::toggleOverlay},
      {"Shift and / on a layout that keeps /", {.text = "/", .shift = true}, O::toggleOverlay},
      {"/ alone", {.text = "/"}, O::pass},
      {"Ctrl and ?", {.text = "?", .command = true}, O::pass},
      {"? while typing", {.typing = true, .text = "?"}, O::pass},
      {"Escape with the overlay open, typing", {.typing = true, .overlayOpen = true, .escape = true}, O::closeOverlay},
      {"Escape with the overlay closed", {.escape = true}, O::pass},
      {"? with a sheet open", {.sheetOpen = true, .text = "?"}, O::pass},
      {"? with the palette open", {.paletteOpen = true, .text = "?"}, O::pass},
      {"? in the settings window", {.mainWindow = false, .text = "?"}, O::pass},
      {"Escape in the settings window", {.mainWindow = false, .overlayOpen = true, .escape = true}, O::pass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowKeys::decide(c.key), c.outcome);
  }
}

class BannerAnnouncer : public Announcer {
public:
  std::vector<std::string> said;
  void announce(const std::string& words) override { said.push_back(words); }
};

TEST(SystemBannersNetwork, AStandInNetworkManagerGoingAwayAndBackShowsTheBannerThenTheToast) {
  AppPlaces places;
  SessionBus bus;
  ScopedEnv systemBus{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()};
  ChildLaunch how;
  how.program = NETWORK_MANAGER_STAND_IN;
  how.input = ChildStream::pipe;
  how.passEnvironment = {"DBUS_SYSTEM_BUS_ADDRESS"};
  ChildProcess manager = ChildProcesses::launch(how);
  ASSERT_EQ(readLine(manager.output(), std::chrono::seconds(30)), "ready");
  auto say = [&](const std::string& state) {
    const std::string line = state + "\n";
    ASSERT_EQ(::write(manager.input(), line.data(), line.size()), ssize_t(line.size()));
    ASSERT_EQ(readLine(manager.output(), std::chrono::seconds(30)), "state " + state);
  };

  auto announcer = std::make_shared<BannerAnnouncer>();
  Announcer::setCurrent(announcer);
  ProjectStore::create(places.root / "Harbour.korvessan", "Harbour");
  FilmModel film(places.root / "Harbour.korvessan");
  NetworkMonitor monitor(systemNetworkSource, ShellClock::system(), [] { return 1'800'000'000.0; });
  SystemBanners banners;
  banners.setFilm(&film);
  banners.setMonitor(&monitor);
  banners.appear(nullptr);
  EXPECT_FALSE(banners.offline());

  // A change told before Qt's backend has subscribed would be missed, as a
  // real one would be while it loads: the stand-in repeats it until Qt hears.
  say("20");
  ASSERT_TRUE(spinUntil([&] { return banners.offline(); }, 30'000)) << "Qt never saw the network go";
  EXPECT_TRUE(film.layers().offline());
  EXPECT_FALSE(banners.lastConnectedText().isEmpty());
  EXPECT_EQ(announcer->said, std::vector<std::string>{"You’re offline."});

  // A word of a state NetworkManager doesn't answer (Qt's reading has gone
  // back to online while NetworkManager kept telling disconnected) is only
  // a reason to ask: the answer holds the banner. Then the real change is
  // heard though Qt, already at online, says nothing of it.
  const std::string falsely = "falsely 70\n";
  ASSERT_EQ(::write(manager.input(), falsely.data(), falsely.size()), ssize_t(falsely.size()));
  ASSERT_EQ(readLine(manager.output(), std::chrono::seconds(30)), "state 20");
  ASSERT_TRUE(spinUntil(
      [] { return QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Online; },
      30'000));
  EXPECT_TRUE(banners.offline()) << "Qt's reading was taken for NetworkManager's";
  spinUntil([] { return false; }, 300);
  EXPECT_TRUE(banners.offline()) << "the answer to the question the word raised was not taken";

  say("70");
  ASSERT_TRUE(spinUntil([&] { return !banners.offline(); }, 30'000));
  ASSERT_TRUE(film.layers().toast().has_value());
  EXPECT_EQ(film.layers().toast()->title, "Back online.");
  EXPECT_TRUE(film.layers().toast()->editor);
  EXPECT_FALSE(film.layers().toast()->detail.has_value());

  // The network comes back with no signal to tell of it: "Try again" asks
  // NetworkManager afresh, and the banner goes.
  say("20");
  ASSERT_TRUE(spinUntil([&] { return banners.offline(); }, 30'000));
  const std::string quietly = "quietly 70\n";
  ASSERT_EQ(::write(manager.input(), quietly.data(), quietly.size()), ssize_t(quietly.size()));
  ASSERT_EQ(readLine(manager.output(), std::chrono::seconds(30)), "state 70");
  monitor.retry();
  EXPECT_TRUE(spinUntil([&] { return !banners.offline(); }, 30'000)) << "the retry kept the state Qt was last told";
  EXPECT_TRUE(spinUntil([&] { return !monitor.reconnecting(); }, 30'000));
  banners.disappear();
  Announcer::setCurrent(nullptr);
  ::close(manager.input());
  ChildProcesses::stop(manager.pid(), ChildProcesses::firmly);
}

// A turnover made while offline waits for the network; when it returns, the
// film's runs are refreshed with nothing else changing, and the turnover's
// run is queued and handed to the runner.
TEST(SystemBannersNetwork, ATurnoverMadeOfflineStartsWhenTheNetworkReturns) {
  AppPlaces places;
  auto announcer = std::make_shared<BannerAnnouncer>();
  Announcer::setCurrent(announcer);
  // Claude Code chosen and found; its program exits at once.
  auto& programs = applicationEditorPrograms();
  programs.setPreview(
      {{EditorProgram::claudeCode, EditorInstall{EditorProgram::claudeCode, "/bin/true", "2.1.358", std::nullopt}}},
      {{"editorRunsOn", SettingsStore::Value(std::string("claudeCode"))},
       {"editorSignedIn.claudeCode", SettingsStore::Value(true)}});
  auto store = ProjectStore::create(places.root / "Harbour.korvessan", "Harbour");
  const std::string note = store->notes()
                               .addComment("Hold the ferry longer", "Director", std::nullopt, store->revision(),
                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, NoteFields{})
                               .id;
  FilmModel film(places.root / "Harbour.korvessan");
  MonitorRig rig;
  SystemBanners banners;
  banners.setFilm(&film);
  banners.setMonitor(&rig.monitor);
  banners.appear(nullptr);
  rig.reports.back()(false);
  ASSERT_TRUE(film.layers().offline());

  store->turnovers().turnOver({note}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  film.refresh(true);
  spinUntil([] { return false; }, 200);
  EXPECT_TRUE(store->runs().runs().empty()) << "a run was queued while offline";

  rig.reports.back()(true);
  EXPECT_FALSE(film.layers().offline());
  ASSERT_TRUE(film.layers().toast().has_value());
  EXPECT_EQ(film.layers().toast()->title, "Back online.");
  EXPECT_EQ(film.layers().toast()->detail, "Your editor can pick up where it left off.");
  std::vector<EditorRun> runs;
  EXPECT_TRUE(spinUntil(
      [&] {
        runs = store->runs().runs();
        return runs.size() == 1 && runs[0].state != EditorRunState::queued;
      },
      30'000))
      << (runs.empty() ? "no run" : std::string(enumName(runs[0].state)));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].job, EditorJob::turnover);
  EXPECT_TRUE(runs[0].turnoverID.has_value());
  banners.disappear();
  Announcer::setCurrent(nullptr);
  spinUntil([&] { return applicationEditorRunner().live.empty() && applicationEditorRunner().preparing.empty(); },
            30'000);
  programs.preview = false;
  programs.installs.clear();
  programs.previewValues.clear();
  programs.checked = false;
}

}  // namespace

#include "app/fixtures/SampleFilm.hpp"
#include "app/rooms/system/SceneTracker.hpp"

namespace {

TEST(SceneTracker, TheSceneUnderThePlayheadChangesOnceAtEachCut) {
  auto film = SampleFilm::make(Room::cut);
  const auto strip = film->queries().stripScenes();
  ASSERT_GE(strip.size(), 2u);
  SceneTracker tracker;
  int told = 0;
  QObject::connect(&tracker, &SceneTracker::sceneChanged, [&] { ++told; });
  film->playback().setPosition(strip[0].start + 0.1);
  tracker.follow(film.get());
  EXPECT_EQ(tracker.sceneID(), std::optional<std::string>(strip[0].id));
  const int before = told;
  for (double t = strip[0].start + 0.2; t < strip[1].end - 0.1; t += 0.25) film->playback().setPosition(t);
  EXPECT_EQ(tracker.sceneID(), std::optional<std::string>(strip[1].id));
  EXPECT_EQ(told - before, 1);
  // A strip scene the dailies don't list is no scene for the menu.
  Dailies dailies = film->dailies();
  dailies.scenes.clear();
  film->state().setDailies(dailies);
  EXPECT_FALSE(SceneTracker::sceneAt(*film, strip[1].start + 0.1).has_value());
}

}  // namespace

#include "app/commands/MenuBarModel.hpp"

namespace {

std::optional<GateMenuEntry> filmMenuSceneItem(FilmModel& film) {
  for (const auto& m : MenuBarModel::menus(nullptr, &film, nullptr))
    if (m.title == "Film")
      for (const auto& e : m.entries)
        if (e.title == "Lock Current Scene" || e.title == "Unlock Current Scene") return e;
  return std::nullopt;
}

// The tracker writes the scene under the playhead into the menus' state, so
// the Film menu's scene item names and enables what the director looks at.
TEST(SceneTracker, TheMenusSceneFollowsThePlayheadAndNamesTheLockItem) {
  struct Case {
    const char* name;
    int sceneNumber;  // the dailies scene whose strip stretch holds the playhead
    bool listed;      // the dailies still list that scene
    bool pictureLocked;
    const char* title;
    bool disabled;
  } cases[] = {
      {"an open scene", 2, true, false, "Lock Current Scene", false},
      {"a locked scene", 5, true, false, "Unlock Current Scene", false},
      {"a stretch the dailies don't list", 2, false, false, "Lock Current Scene", true},
      {"a locked picture", 2, true, true, "Lock Current Scene", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto film = SampleFilm::make(Room::cut);
    std::string id;
    for (const auto& s : film->dailies().scenes)
      if (s.number == c.sceneNumber) id = s.id;
    std::optional<StripScene> stretch;
    for (const auto& s : film->queries().stripScenes())
      if (s.id == id) stretch = s;
    ASSERT_TRUE(stretch) << "no strip stretch for scene " << c.sceneNumber;
    if (!c.listed) {
      Dailies dailies = film->dailies();
      std::erase_if(dailies.scenes, [&](const DailiesScene& s) { return s.id == id; });
      film->state().setDailies(dailies);
    }
    if (c.pictureLocked) {
      DirectingState directing = film->directing();
      directing.pictureLocked = true;
      film->state().setDirecting(directing);
    }
    MenuState::shared().setSceneID(std::nullopt);
    SceneTracker tracker;
    tracker.follow(film.get());
    film->playback().setPosition((stretch->start + stretch->end) / 2);
    EXPECT_EQ(MenuState::shared().sceneID(), c.listed ? std::optional(id) : std::nullopt);
    const auto item = filmMenuSceneItem(*film);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, c.title);
    EXPECT_EQ(item->disabled, c.disabled);
    // Letting go of the film clears the menus' scene.
    tracker.follow(nullptr);
    EXPECT_FALSE(MenuState::shared().sceneID().has_value());
  }
}

TEST(SceneTracker, ATrackerThatNeverFollowedLeavesTheMenusSceneAlone) {
  auto film = SampleFilm::make(Room::cut);
  SceneTracker shown;
  shown.follow(film.get());
  ASSERT_TRUE(MenuState::shared().sceneID().has_value());
  {
    SceneTracker other;
    other.follow(nullptr);
  }
  EXPECT_EQ(MenuState::shared().sceneID(), shown.sceneID());
  shown.follow(nullptr);
}

}  // namespace
