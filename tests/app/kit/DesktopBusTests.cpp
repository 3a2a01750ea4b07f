// The application's session bus against buses that don't answer, through
// Qt's own bus library: one that takes connections and says nothing (a
// wedged dbus-daemon), a real one stopped by its process id after the
// connection was made, and a late one that answers only when the test says.
// Whatever is asked of them, the caller's loop keeps turning, each call is
// answered once by its limit, and the log says so once.
#include "app/AppTestSupport.hpp"
#include "app/kit/DesktopBus.hpp"
#include "app/kit/DesktopKeepAwake.hpp"
#include "app/kit/FileReveal.hpp"
#include "app/shell/DesktopLauncherEntry.hpp"
#include "app/shell/DesktopNotifications.hpp"
#include "core/support/KorvessanLog.hpp"
#include "support/HeldBus.hpp"
#include "support/SessionBus.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The application's start with its window's thread held back.
const char* korvessanTestPath_BUS_FIRST_START();

using namespace korvessan;
using namespace korvessan::testing;
using namespace std::chrono_literals;

namespace desktopBusTests {
namespace {

std::string logText() {
  std::ifstream in(KorvessanLog::file());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int timesLogged(const std::string& words) {
  const std::string text = logText();
  int n = 0;
  for (auto at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
  return n;
}

QDBusMessage busID() {
  return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "GetId");
}

// What a call was answered with, and whether the loop had turned before.
struct Answered {
  std::optional<QDBusMessage> reply;
  bool loopTurnedFirst = false;
};

// Asks, with a timer due at the loop's next turn; the answer records
// whether the timer had fired by then. A call that held the thread would
// never return here.
Answered askAndTurn(DesktopBus& bus, const QDBusMessage& message, std::chrono::milliseconds limit) {
  Answered out;
  bool turned = false;
  QObject context;
  QTimer::singleShot(0, &context, [&] { turned = true; });
  bus.call(message, limit, &context, [&](const QDBusMessage& reply) {
    out.reply = reply;
    out.loopTurnedFirst = turned;
  });
  EXPECT_TRUE(spinUntil([&] { return out.reply.has_value(); }, 60'000)) << "the call was never answered";
  return out;
}

class SilentBusTest : public ::testing::Test {
protected:
  AppPlaces places;
  HeldBus held;
};

TEST_F(SilentBusTest, CallsAreAnsweredByTheirLimitAndABusSilentPastItsPatienceFailsThemAtOnce) {
  DesktopBus bus(QString::fromStdString(held.address()));
  bus.setPatience(60s);
  EXPECT_EQ(bus.state(), DesktopBus::State::connecting);
  {
    SCOPED_TRACE("greeted and not answered: the call waits, within its limit");
    const Answered a = askAndTurn(bus, busID(), 300ms);
    ASSERT_TRUE(a.reply);
    EXPECT_EQ(a.reply->type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(a.reply->errorName(), "org.freedesktop.DBus.Error.NoReply");
    EXPECT_TRUE(a.loopTurnedFirst);
    EXPECT_EQ(bus.state(), DesktopBus::State::connecting);
    EXPECT_GE(held.taken(), 1) << "the bus was greeted";
  }
  {
    SCOPED_TRACE("past its patience it is silent: calls fail at the next turn, the log says it once");
    DesktopBus quiet(QString::fromStdString(held.address()));
    quiet.setPatience(200ms);
    std::optional<QDBusMessage> early;
    quiet.call(busID(), 60s, &quiet, [&](const QDBusMessage& reply) { early = reply; });
    ASSERT_TRUE(spinUntil([&] { return quiet.state() == DesktopBus::State::silent; }, 60'000));
    ASSERT_TRUE(early) << "a call waiting for the bus is failed as it turns silent";
    EXPECT_EQ(early->type(), QDBusMessage::ErrorMessage);
    for (int i = 0; i < 3; ++i) {
      const Answered a = askAndTurn(quiet, busID(), 60s);
      ASSERT_TRUE(a.reply);
      EXPECT_EQ(a.reply->type(), QDBusMessage::ErrorMessage);
      EXPECT_TRUE(a.loopTurnedFirst);
    }
    EXPECT_EQ(timesLogged("The session bus at " + held.address() + " took the connection and hasn’t answered"), 1)
        << logText();
  }
}

TEST_F(SilentBusTest, TheScreenSaverTheLaunchersCountAndNotificationsGoWithoutIt) {
  DesktopBus bus(QString::fromStdString(held.address()));
  bus.setPatience(500ms);
  DesktopKeepAwake awake(bus);
  DesktopLauncherEntry launcher(bus);
  DesktopNotifications notifications(bus);
  bool serverAnswered = false;
  notifications.askServer([&] { serverAnswered = true; });
  notifications.post({"The editor has a question", "Which take of the pier?", {{"room", "cut"}}});
  launcher.show(3);
  awake.set(true);
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::asking);
  // The hold passes to logind once the bus counts as silent; the rest is dropped, said once.
  ASSERT_TRUE(spinUntil([&] { return awake.holder() == DesktopKeepAwake::Holder::idleInhibitor; }, 60'000));
  ASSERT_TRUE(spinUntil([&] { return serverAnswered; }, 60'000));
  EXPECT_TRUE(spinUntil([&] { return logText().find("The notification wasn’t shown") != std::string::npos; }, 60'000));
  launcher.show(0);
  awake.set(false);
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::none);
  // Asked again while silent: logind at once.
  awake.set(true);
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::idleInhibitor);
  EXPECT_EQ(timesLogged("took the connection and hasn’t answered"), 1) << logText();
}

TEST_F(SilentBusTest, TheFileManagerIsAskedWithTheWindowDrawingAndGivenUpOn) {
  // The application's own bus follows the session's address.
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", held.address());
  bool turned = false;
  QTimer ticking;
  QObject::connect(&ticking, &QTimer::timeout, [&] { turned = true; });
  ticking.start(50);
  EXPECT_FALSE(revealInFileManager({"file:///tmp/Night%20Ferry.korvessan"}));
  EXPECT_TRUE(turned) << "the loop stood still while the file manager was asked";
}

// --- A bus stopped after the connection was made ------------------------------------

class StoppedBusTest : public ::testing::Test {
protected:
  AppPlaces places;
  SessionBus daemon;
  std::optional<DesktopBus> bus;

  void SetUp() override {
    bus.emplace(QString::fromStdString(daemon.address()));
    ASSERT_TRUE(spinUntil([&] { return bus->state() == DesktopBus::State::connected; }, 60'000));
    daemon.pause();
  }
  void TearDown() override {
    // Let go on before the connection goes, so nothing is left waiting on it.
    daemon.resume();
    bus.reset();
  }
};

TEST_F(StoppedBusTest, CallsSignalsAndListeningNeverHoldTheLoopAndTheConnectionOutlivesTheStop) {
  for (int i = 0; i < 2; ++i) {
    const Answered a = askAndTurn(*bus, busID(), 500ms);
    ASSERT_TRUE(a.reply);
    EXPECT_EQ(a.reply->type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(a.reply->errorName(), "org.freedesktop.DBus.Error.NoReply");
    EXPECT_TRUE(a.loopTurnedFirst);
  }
  EXPECT_EQ(timesLogged("The session bus didn’t answer GetId in time"), 1) << logText();
  // A signal and a new listener on the stopped bus: both return to the loop.
  DesktopLauncherEntry launcher(*bus);
  launcher.show(2);
  DesktopNotifications notifications(*bus);
  notifications.post({"Night Ferry is delivered", "Cut 1 · 1 file in Delivery", {}});
  bool turned = false;
  QTimer::singleShot(0, [&] { turned = true; });
  EXPECT_TRUE(spinUntil([&] { return turned; }, 60'000));
  // The notification is given up on at its limit, said in the log.
  EXPECT_TRUE(spinUntil([&] { return logText().find("The notification wasn’t shown") != std::string::npos; }, 60'000));

  daemon.resume();
  const Answered again = askAndTurn(*bus, busID(), 30s);
  ASSERT_TRUE(again.reply);
  EXPECT_EQ(again.reply->type(), QDBusMessage::ReplyMessage) << again.reply->errorMessage().toStdString();
  EXPECT_EQ(bus->state(), DesktopBus::State::connected);
}

TEST_F(StoppedBusTest, KeepingAwakeFallsBackToLogindAndAProcessAboutToEndWaitsOnlySoLong) {
  {
    DesktopKeepAwake awake(*bus);
    awake.set(true);
    EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::asking);
    ASSERT_TRUE(spinUntil([&] { return awake.holder() == DesktopKeepAwake::Holder::idleInhibitor; }, 60'000));
    EXPECT_NE(logText().find("No screen saver answered (org.freedesktop.DBus.Error.NoReply)"), std::string::npos);
    awake.set(false);
    EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::none);
    // Asked for again and gone at once: going doesn't wait for the answer.
    awake.set(true);
  }
  EXPECT_EQ(bus->callsUnderWay(), 1);
  // What a quitting process owes the stopped bus is given up on at the limit.
  bus->finish(300ms);
  EXPECT_EQ(bus->callsUnderWay(), 1);
}

// The daemon ends once the connection is made: what is asked after fails at
// once, a listener added then costs nothing, and the process goes on.
TEST(GoneBusTest, WhatIsAskedOfABusThatWentFailsAtOnceAndListeningCostsNothing) {
  AppPlaces places;
  std::optional<SessionBus> daemon;
  daemon.emplace();
  DesktopBus bus(QString::fromStdString(daemon->address()));
  ASSERT_TRUE(spinUntil([&] { return bus.state() == DesktopBus::State::connected; }, 60'000));
  daemon.reset();
  const Answered a = askAndTurn(bus, busID(), 30s);
  ASSERT_TRUE(a.reply);
  EXPECT_EQ(a.reply->errorName(), "org.freedesktop.DBus.Error.Disconnected");
  EXPECT_TRUE(a.loopTurnedFirst);
  DesktopNotifications notifications(bus);
  notifications.post({"Night Ferry is delivered", "Cut 1 · 1 file in Delivery", {}});
  DesktopKeepAwake awake(bus);
  awake.set(true);
  EXPECT_TRUE(spinUntil([&] { return awake.holder() == DesktopKeepAwake::Holder::idleInhibitor; }, 60'000));
  EXPECT_TRUE(spinUntil([&] { return logText().find("The notification wasn’t shown") != std::string::npos; }, 60'000));
}

// --- A bus that answers late ----------------------------------------------------------

// Every signal of one interface on the real bus.
class Heard : public QObject {
  Q_OBJECT
public:
  std::vector<QDBusMessage> signals_;
public Q_SLOTS:
  void onSignal(const QDBusMessage& message) { signals_.push_back(message); }
};

TEST(LateBusTest, WhatIsAskedWhileTheBusIsLateGoesOutWhenItAnswers) {
  struct Case {
    const char* name;
    std::chrono::milliseconds patience;
    // Whether a call made before the answer waits for it.
    bool callWaits;
  };
  for (const Case& c :
       {Case{"answered within its patience", 60s, true}, Case{"answered past its patience", 200ms, false}}) {
    SCOPED_TRACE(c.name);
    AppPlaces places;
    SessionBus daemon;
    HeldBus late(daemon.address());
    QDBusConnection listening =
        QDBusConnection::connectToBus(QString::fromStdString(daemon.address()), "late-listener");
    ASSERT_TRUE(listening.isConnected());
    Heard heard;
    ASSERT_TRUE(listening.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &heard,
                                  SLOT(onSignal(QDBusMessage))));
    {
      DesktopBus bus(QString::fromStdString(late.address()));
      bus.setPatience(c.patience);
      if (!c.callWaits) {
        ASSERT_TRUE(spinUntil([&] { return bus.state() == DesktopBus::State::silent; }, 60'000));
      }
      std::optional<QDBusMessage> reply;
      bus.call(busID(), 60s, &bus, [&](const QDBusMessage& r) { reply = r; });
      DesktopLauncherEntry(bus).show(4);
      // Nothing has answered yet: the loop turns; the call waits, or fails at once once the bus is silent.
      bool turned = false;
      QTimer::singleShot(0, [&] { turned = true; });
      ASSERT_TRUE(spinUntil([&] { return turned; }, 60'000));
      if (c.callWaits) {
        EXPECT_FALSE(reply);
      } else {
        ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }, 60'000));
        EXPECT_EQ(reply->type(), QDBusMessage::ErrorMessage);
        reply.reset();
        bus.call(busID(), 60s, &bus, [&](const QDBusMessage& r) { reply = r; });
      }

      late.answer();
      ASSERT_TRUE(spinUntil([&] { return bus.state() == DesktopBus::State::connected; }, 60'000));
      if (!c.callWaits) {
        ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }, 60'000));
        reply.reset();
        bus.call(busID(), 60s, &bus, [&](const QDBusMessage& r) { reply = r; });
      }
      ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }, 60'000));
      EXPECT_EQ(reply->type(), QDBusMessage::ReplyMessage) << reply->errorMessage().toStdString();
      ASSERT_TRUE(spinUntil([&] { return !heard.signals_.empty(); }, 60'000)) << "the count kept meanwhile never went";
      ASSERT_EQ(heard.signals_.back().arguments().size(), 2);
      EXPECT_EQ(heard.signals_.back().arguments()[0].toString(), DesktopLauncherEntry::applicationURI());
    }
    QDBusConnection::disconnectFromBus("late-listener");
  }
}

TEST(NoBusTest, WithNothingAtTheAddressCallsFailAtTheNextTurnAndTheLogSaysSoOnce) {
  AppPlaces places;
  DesktopBus bus(QStringLiteral("unix:path=/nonexistent/korvessan-no-bus"));
  EXPECT_EQ(bus.state(), DesktopBus::State::absent);
  for (int i = 0; i < 2; ++i) {
    const Answered a = askAndTurn(bus, busID(), 60s);
    ASSERT_TRUE(a.reply);
    EXPECT_EQ(a.reply->errorName(), "org.freedesktop.DBus.Error.Disconnected");
  }
  EXPECT_EQ(timesLogged("No session bus (No such file or directory at unix:path=/nonexistent/korvessan-no-bus)"), 1)
      << logText();
}

// Qt takes for its main thread the first that asks it for one while it
// lives: were it the thread deciding the bus, the window's thread would be a
// stranger to the application object it made, and keys and clicks go astray.
// A bus slow to answer keeps the deciding thread waiting as the object is made.
TEST(DecidedBusTest, AWindowsThreadSlowToStartStaysQtsMainThread) {
  SessionBus daemon;
  struct Case {
    const char* name;
    bool answers;
  };
  for (const Case c : {Case{"late", true}, Case{"silent", false}}) {
    SCOPED_TRACE(c.name);
    HeldBus bus(c.answers ? daemon.address() : std::string());
    ChildLaunch how;
    how.program = BUS_FIRST_START;
    how.environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    how.environment["NO_AT_BRIDGE"] = "1";
    auto running = std::async(std::launch::async, [&] { return ChildProcesses::run(how); });
    if (c.answers) {
      std::this_thread::sleep_for(1s);
      bus.answer();
    }
    const ChildRun started = running.get();
    EXPECT_EQ(started.termination.reason, ChildTermination::Reason::exit) << started.errors;
    EXPECT_EQ(started.termination.status, 0) << started.errors;
    EXPECT_NE(started.output.find(c.answers ? "answered" : "no bus"), std::string::npos) << started.output;
    EXPECT_EQ(started.output.find("not created in the main() thread"), std::string::npos) << started.output;
  }
}

// The address may name a silent bus's socket by another way than the name
// the bus bound: through a link, or a folder and back. Qt's connection to it
// is let go all the same once the start's limit passes, and the process
// goes on and ends; held, it would wait on the bus for as long as it stays
// silent.
TEST(DecidedBusTest, ASilentBusNamedByAnotherWayToItsSocketIsLetGo) {
  HeldBus bus;
  const std::filesystem::path socket = bus.address().substr(std::string("unix:path=").size());
  TestFolder elsewhere;
  const std::filesystem::path link = elsewhere / "bus";
  std::filesystem::create_symlink(socket, link);
  const struct Case {
    const char* name;
    std::filesystem::path path;
  } cases[] = {
      {"a link to it", link},
      {"through a folder and back", socket.parent_path() / ".." / socket.parent_path().filename() / "bus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildLaunch how;
    how.program = BUS_FIRST_START;
    how.environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + c.path.string();
    how.environment["NO_AT_BRIDGE"] = "1";
    const ChildProcess child = ChildProcesses::launch(how);
    const std::optional<ChildTermination> ended = child.waitFor(60s);
    if (!ended) child.signal(SIGKILL);
    child.wait();
    const auto [output, errors] = child.readAll();
    EXPECT_TRUE(ended) << "the start was held by the silent bus: " << output << errors;
    if (!ended) continue;
    EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0})) << errors;
    EXPECT_NE(output.find("no bus"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace desktopBusTests

#include "DesktopBusTests.moc"
