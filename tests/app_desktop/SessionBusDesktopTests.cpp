// The running application on a session bus that doesn't answer: one that
// takes connections and says nothing (a wedged dbus-daemon), a real one the
// test stops by its process id once the window shows, and one that answers
// late. The window shows, keys act and Ctrl+Q quits whatever the bus does;
// what went out is read by dbus-monitor on the real bus.
#include "app_desktop/DesktopSession.hpp"
#include "app_desktop/OneTakeFilm.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "support/FickleBus.hpp"
#include "support/HeldBus.hpp"
#include "support/SessionBus.hpp"
#include "support/TestFolder.hpp"

namespace korvessan::testing::desktop {
namespace {

// The counts of the launcher-entry updates dbus-monitor printed, in order.
std::vector<long long> countsIn(const std::string& printed) {
  std::vector<long long> out;
  std::istringstream in(printed);
  bool update = false, countNext = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("signal ", 0) == 0) {
      update = line.find("interface=com.canonical.Unity.LauncherEntry; member=Update") != std::string::npos;
      continue;
    }
    if (!update) continue;
    if (line.find("string \"count\"") != std::string::npos) {
      countNext = true;
    } else if (countNext && line.find("int64 ") != std::string::npos) {
      out.push_back(std::atoll(line.c_str() + line.find("int64 ") + 6));
      countNext = false;
    }
  }
  return out;
}

// Every launcher-entry signal on the real bus, printed to a file.
class LauncherMonitor {
public:
  LauncherMonitor(const DesktopSession& desk, const std::string& address) : printed(desk.root / "launcher.log") {
    ChildLaunch how;
    how.program = "sh";
    how.arguments = {"-c", "exec dbus-monitor --address \"$0\" \"$1\" >\"$2\" 2>/dev/null", address,
                     "type='signal',interface='com.canonical.Unity.LauncherEntry'", printed.string()};
    how.output = how.errors = ChildStream::null;
    monitor_.emplace(ChildProcesses::launch(how));
    // Becoming a monitor gives its name up: from then on it hears everything.
    EXPECT_TRUE(waitFor([&] { return readFile(printed).find("member=NameLost") != std::string::npos; }, 30s))
        << "dbus-monitor never listened";
  }
  ~LauncherMonitor() { ChildProcesses::stop(monitor_->pid(), ChildProcesses::firmly); }
  std::vector<long long> counts() const { return countsIn(readFile(printed)); }

  fs::path printed;

private:
  std::optional<ChildProcess> monitor_;
};

// What dbus-monitor hears of the application's bus: the match rules asked
// for, each printed with its rule.
class RuleMonitor {
public:
  RuleMonitor(const DesktopSession& desk, const std::string& address) : printed(desk.root / "rules.log") {
    ChildLaunch how;
    how.program = "sh";
    how.arguments = {"-c",
                     "exec dbus-monitor --address \"$0\" \"$1\" \"$2\" >\"$3\" 2>/dev/null",
                     address,
                     "type='method_call',interface='org.freedesktop.DBus',member='AddMatch'",
                     "type='signal',member='NameLost'",
                     printed.string()};
    how.output = how.errors = ChildStream::null;
    monitor_.emplace(ChildProcesses::launch(how));
    EXPECT_TRUE(waitFor([&] { return readFile(printed).find("member=NameLost") != std::string::npos; }, 30s))
        << "dbus-monitor never listened";
  }
  ~RuleMonitor() { ChildProcesses::stop(monitor_->pid(), ChildProcesses::firmly); }
  // Qt's screen reader bridge watches for the accessibility bus's service:
  // a screen reader started at any time is heard.
  bool bridgeWatches() const { return readFile(printed).find("arg0='org.a11y.Bus'") != std::string::npos; }

  fs::path printed;

private:
  std::optional<ChildProcess> monitor_;
};

// The editor, in a process of its own, asks the director a question.
void askInFilm(const fs::path& film, const std::string& text) {
  ProjectStore editor(film);
  EditorQuestion q;
  q.id = "question-pier";
  q.kind = "question";
  q.text = text;
  q.choices = {QuestionChoice("a", "The close one", std::nullopt, std::nullopt, false),
               QuestionChoice("b", "The far one", std::nullopt, std::nullopt, false)};
  editor.turnovers().ask(q);
}

// The question, asked while the window shows, counted on the editor's pill.
void askAndSeeTheQuestion(const DesktopSession& desk) {
  askInFilm(desk.film, "Which take of the pier?");
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* pill = named(t, "editorPillButton");
        return pill && withText(*pill, "1 question") ? pill : nullptr;
      },
      90s))
      << "the question never showed";
}

// The application on the bus at `address` in place of the session's own,
// with whatever else its environment was given.
void onBus(DesktopSession& desk, const std::string& address) {
  desk.sessionBus = false;
  desk.extraEnvironment["DBUS_SESSION_BUS_ADDRESS"] = address;
}

// Ctrl+Q ends the application, with status 0.
void quitsOnCtrlQ(DesktopSession& desk) {
  desk.key("ctrl+q");
  auto ended = desk.app->waitFor(60s);
  ASSERT_TRUE(ended) << "Ctrl+Q didn't end the application";
  EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0}));
  desk.app.reset();
}

TEST(SessionBusDesktop, ABusThatTakesTheConnectionAndNeverAnswersHoldsNeitherTheWindowNorTheQuit) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    // The address names the bus's socket through a link, not by the name it bound.
    bool throughALink = false;
  };
  const std::vector<Case> cases = {
      {"a plain desktop", {}},
      // GTK's accessibility bridge greets the bus as Qt's GTK theme loads,
      // and the desktop's settings store listens on it.
      {"GNOME, with its GTK theme and the dconf settings store",
       {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GSETTINGS_BACKEND", "dconf"}}},
      {"an address that names the bus through a link", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldBus wedged;
    std::string address = wedged.address();
    TestFolder links;
    if (c.throughALink) {
      const std::filesystem::path link = links / "bus";
      std::filesystem::create_symlink(address.substr(std::string("unix:path=").size()), link);
      address = "unix:path=" + link.string();
    }
    DesktopSession desk;
    desk.extraEnvironment = c.environment;
    onBus(desk, address);
    ProjectStore::create(desk.film, "Night Ferry");
    desk.start();
    ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
        << "the film never showed";
    EXPECT_GE(wedged.taken(), 1) << "the bus was never greeted";
    quitsOnCtrlQ(desk);
    const std::string log = readFile(desk.root / "logs" / "Korvessan.log");
    EXPECT_NE(log.find("No session bus this run (it didn’t answer Qt’s own connection within 2000 ms of the start"),
              std::string::npos)
        << log;
  }
}

// Qt's own connection to the session bus is the one its screen reader bridge
// asks on the window's thread: whatever the bus does to it, or to the
// connection after it, the window shows and Ctrl+Q quits. Where it answers
// Qt's own, the bridge watches the bus for a screen reader; where it doesn't,
// there is no session bus for the run, said once.
TEST(SessionBusDesktop, ABusThatAnswersOneConnectionAndNotAnotherHoldsNeitherTheWindowNorTheQuit) {
  struct Case {
    const char* name;
    // Which connection it stops answering from, counted from 1; 0 for a
    // real bus with nothing between.
    int from;
    FickleBus::Way way;
    bool onLoopback = false;
  };
  using Way = FickleBus::Way;
  const std::vector<Case> cases = {
      {"a real bus", 0, Way::silent},
      {"answers the first connection and not the next", 2, Way::silent},
      {"garbles its greeting to the second connection", 2, Way::garbage},
      {"announces 100 MB of header fields to the second connection, slowly", 2, Way::hugeHeaders},
      {"closes the second connection mid-call", 2, Way::closesMidCall},
      {"garbles its greeting to the first connection", 1, Way::garbage},
      {"announces 100 MB of header fields to the first connection, slowly", 1, Way::hugeHeaders},
      {"closes the first connection mid-call", 1, Way::closesMidCall},
      {"answers the first connection's Hello and nothing after", 1, Way::answersHelloOnly},
      // Only the bus's connection is shut: the display's, made meanwhile, stays.
      {"on the loopback, takes the first connection and says nothing", 1, Way::silent, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionBus daemon;
    std::optional<FickleBus> fickle;
    if (c.from > 0) fickle.emplace(daemon.address(), c.from, c.way, c.onLoopback);
    DesktopSession desk;
    onBus(desk, fickle ? fickle->address() : daemon.address());
    ProjectStore::create(desk.film, "Night Ferry");
    RuleMonitor rules(desk, daemon.address());
    desk.start();
    ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
        << "the film never showed";
    const bool qtsOwnAnswered = c.from != 1;
    if (qtsOwnAnswered) EXPECT_TRUE(waitFor([&] { return rules.bridgeWatches(); })) << readFile(rules.printed);
    quitsOnCtrlQ(desk);
    if (fickle) EXPECT_GE(fickle->misled(), c.from == 1 ? 1 : 0) << "the bus was never asked";
    const std::string log = readFile(desk.root / "logs" / "Korvessan.log");
    std::size_t said = 0;
    for (auto at = log.find("No session bus this run"); at != std::string::npos;
         at = log.find("No session bus this run", at + 1))
      ++said;
    EXPECT_EQ(said, qtsOwnAnswered ? 0u : 1u) << log;
  }
}

TEST(SessionBusDesktop, ABusStoppedOnceTheWindowShowsHoldsNeitherTheLaunchersCountNorTheKeys) {
  SessionBus daemon;
  DesktopSession desk;
  onBus(desk, daemon.address());
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
      << "the film never showed";
  LauncherMonitor launcher(desk, daemon.address());

  daemon.pause();
  // A question arrives while the bus keeps still: the launcher's count goes
  // up, and the window goes on answering, its keys included.
  askAndSeeTheQuestion(desk);
  quitsOnCtrlQ(desk);

  // Let go on, the bus delivers what was sent while it stood still.
  daemon.resume();
  EXPECT_TRUE(waitFor([&] {
    const auto counts = launcher.counts();
    return !counts.empty() && counts.back() == 1;
  })) << readFile(launcher.printed);
}

// A cut played while the bus keeps still asks the screen saver to hold off
// and hears nothing: the picture goes on, and the quit gives up on the
// answer rather than waiting for it.
TEST(SessionBusDesktop, PlayingWhileTheBusIsStoppedKeepsThePictureGoingAndTheQuitShort) {
  SessionBus daemon;
  DesktopSession desk;
  onBus(desk, daemon.address());
  ChildLaunch how;
  how.program = SCREEN_SAVER_STAND_IN;
  how.arguments = {desk.saverLog.string()};
  how.environment = {{"DBUS_SESSION_BUS_ADDRESS", daemon.address()}};
  how.output = how.errors = ChildStream::null;
  ChildProcess saver = ChildProcesses::launch(how);
  ASSERT_TRUE(waitFor([&] { return readFile(desk.saverLog).find("ready\t") != std::string::npos; }, 60s));
  const fs::path take = desk.root / "harbour.mov";
  ASSERT_EQ(makeTestPattern(take, 60).termination.status, 0);
  filmOfOneTake(desk.film, take, 60).store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  // The director edits with an editor of their own: no set-up sheet over the room.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  // Played only once the picture is prepared, so the key alone starts it.
  ASSERT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* stage = named(t, "filmStage");
        return stage && !findItem(*stage,
                                  [](const JSONValue& n) {
                                    return json::asString(json::member(n, "objectName")) == "preparingBadge";
                                  })
                   ? stage
                   : nullptr;
      },
      180s));

  daemon.pause();
  auto play = desk.waitForItem([](const JSONValue& t) { return named(t, "playButton"); });
  ASSERT_TRUE(play);
  desk.click(*play);
  auto shownTime = [&]() -> std::string {
    const JSONValue tree = desk.items();
    const JSONValue* time = named(tree, "time");
    return time ? json::asString(json::member(*time, "text")).value_or("") : "";
  };
  const std::string first = shownTime();
  ASSERT_FALSE(first.empty()) << "no time shown";
  EXPECT_TRUE(waitFor([&] {
    const std::string now = shownTime();
    return !now.empty() && now != first;
  })) << "the picture stood still while the screen saver was asked";
  quitsOnCtrlQ(desk);
  // Let go on, the bus hands the screen saver what was asked while it stood still.
  daemon.resume();
  EXPECT_TRUE(waitFor([&] {
    return readFile(desk.saverLog).find("Inhibit\tKorvessan\tPlaying a cut") != std::string::npos;
  })) << readFile(desk.saverLog);
  ChildProcesses::stop(saver.pid(), ChildProcesses::firmly);
}

// On GNOME, Qt's GTK theme would put GTK's file chooser in place of Qt's own
// panel, and GTK asks the bus for its document portal as the chooser is
// made: the footage panel is the kit's, and opens while the bus stands still.
TEST(SessionBusDesktop, UnderGnomesThemeTheFootagePanelOpensWhileTheBusIsStopped) {
  SessionBus daemon;
  DesktopSession desk;
  desk.extraEnvironment = {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GSETTINGS_BACKEND", "dconf"}};
  onBus(desk, daemon.address());
  const fs::path take = desk.root / "harbour.mov";
  ASSERT_EQ(makeTestPattern(take, 4).termination.status, 0);
  filmOfOneTake(desk.film, take, 4).store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
      << "the film never showed";

  daemon.pause();
  desk.key("ctrl+i");
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 90s);
  ASSERT_TRUE(title) << "no panel came";
  EXPECT_EQ(json::asString(json::member(*title, "text")), "Bring footage");
  desk.key("Escape");
  EXPECT_TRUE(desk.waitForItem(
      [](const JSONValue& t) -> const JSONValue* { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }));
  quitsOnCtrlQ(desk);
  daemon.resume();
}

// Whether the bus answers is decided once, as the run starts: a bus a second
// late is waited for off the window's thread, and is the run's once it answers.
TEST(SessionBusDesktop, ABusThatAnswersLateHoldsNotTheWindowAndTheCountGoesOutOnceItDoes) {
  SessionBus daemon;
  HeldBus late(daemon.address());
  DesktopSession desk;
  onBus(desk, late.address());
  ProjectStore::create(desk.film, "Night Ferry");
  std::thread answering([&] {
    std::this_thread::sleep_for(1s);
    late.answer();
  });
  desk.start();
  answering.join();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
      << "the film never showed";
  EXPECT_GE(late.taken(), 1) << "the bus was never greeted";
  LauncherMonitor launcher(desk, daemon.address());

  askInFilm(desk.film, "Which take of the pier?");
  EXPECT_TRUE(waitFor([&] {
    const auto counts = launcher.counts();
    return !counts.empty() && counts.back() == 1;
  })) << readFile(launcher.printed);
  quitsOnCtrlQ(desk);
  EXPECT_EQ(readFile(desk.root / "logs" / "Korvessan.log").find("No session bus this run"), std::string::npos);
}

// One that answers only after the run has decided stays no session bus for
// the run: the window, the keys and the quit never wait for it.
TEST(SessionBusDesktop, ABusThatAnswersAfterTheStartIsNoSessionBusForTheRun) {
  SessionBus daemon;
  HeldBus late(daemon.address());
  DesktopSession desk;
  onBus(desk, late.address());
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
      << "the film never showed";
  late.answer();
  askAndSeeTheQuestion(desk);
  quitsOnCtrlQ(desk);
  const std::string log = readFile(desk.root / "logs" / "Korvessan.log");
  const std::size_t first = log.find("No session bus this run");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("No session bus this run", first + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace korvessan::testing::desktop
