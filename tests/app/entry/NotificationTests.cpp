// Notifications through a real session bus: a private dbus-daemon and a
// stand-in notification server on it.

#include "app/AppTestSupport.hpp"
#include "app/kit/DesktopBus.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "app/shell/DesktopNotifications.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QVariantMap>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Runs the event loop until `done` holds, waiting for events rather than
// spinning, for at most 10 s.
template <class Done>
bool runUntil(Done done) {
  QDeadlineTimer deadline(10'000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
  struct Shown {
    QString title;
    QString body;
    QVariantMap hints;
  };
  std::vector<Shown> shown;

public Q_SLOTS:
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap& hints, int) {
    shown.push_back({summary, body, hints});
    return uint(shown.size());
  }

Q_SIGNALS:
  void ActionInvoked(uint id, const QString& action);
};

// A film's notifications go to the application's own platform, which
// posts them over D-Bus.
class BusPlatform : public FakePlatform {
public:
  DesktopNotifications notifications;
  void notify(const NotificationRequest& request) override { notifications.post(request); }
};

class NotificationTest : public ::testing::Test {
protected:
  static inline FILE* daemon = nullptr;
  static inline pid_t daemonPid = 0;
  static inline std::string address;

  static void SetUpTestSuite() {
    daemon = ::popen("exec dbus-daemon --session --nofork --print-address=1 --print-pid=1", "r");
    char line[512] = {};
    if (daemon && std::fgets(line, sizeof line, daemon)) address = std::string(line, std::strlen(line) - 1);
    if (daemon && std::fgets(line, sizeof line, daemon)) daemonPid = pid_t(std::atol(line));
    // The application's session bus is this one for the whole process.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (!daemon) return;
    // The daemon ends only when told; closing the pipe waits for it.
    if (daemonPid > 0) ::kill(daemonPid, SIGTERM);
    ::pclose(daemon);
  }

  void SetUp() override {
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    auto bus = QDBusConnection::connectToBus(QString::fromStdString(address), "server");
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &server,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
  }
  void TearDown() override {
    auto bus = QDBusConnection(QStringLiteral("server"));
    bus.unregisterObject("/org/freedesktop/Notifications");
    bus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("server");
  }

  AppPlaces places;
  FakeNotificationServer server;
};

TEST_F(NotificationTest, ADeliveredCutIsNotifiedOverTheBus) {
  BusPlatform platform;
  AppModel app(platform, {"korvessan-app"});
  auto at = places.root / "Harbour.korvessan";
  ProjectStore::create(at, "Harbour");
  app.open(at);
  ASSERT_NE(app.film(), nullptr);
  FilmModel& film = *app.film();
  QCoreApplication::processEvents();

  // Another process (the editor's tool server) turns the notes over and delivers.
  ProjectStore other(at);
  auto deliver = [&](const std::string& text) {
    auto n = other.notes().addComment(text, "Director", std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, NoteFields{});
    auto t = other.turnovers().turnOver({n.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    return other.turnovers().completeTurnover(t.id, std::nullopt, std::nullopt, {AnswerInput(n.id, "Done.")});
  };
  auto delivery = deliver("Tighter <b>here</b> & there");
  const int sweep = film.layers().sweepToken();
  film.refresh(false);
  EXPECT_EQ(film.layers().sweepToken(), sweep + 1);
  ASSERT_TRUE(film.layers().toast());
  EXPECT_EQ(film.layers().toast()->title, delivery.cut.name + " is ready");
  EXPECT_EQ(film.layers().toast()->detail, "1 answers · 0:00 of changes to watch");

  ASSERT_TRUE(runUntil([&] { return !server.shown.empty(); }));
  ASSERT_EQ(server.shown.size(), 1u);
  EXPECT_EQ(server.shown[0].title.toStdString(), delivery.cut.name + " is ready");
  EXPECT_EQ(server.shown[0].body.toStdString(), "Harbour · 1 answers to review");
  EXPECT_EQ(server.shown[0].hints.value("room").toString(), "cut");
  EXPECT_EQ(server.shown[0].hints.value("film").toString().toStdString(), film.runtime()->store().url().string());

  // Clicking it brings the window forward and goes to the room; with a
  // question open the notes panel shows the questions.
  film.state().setRoom(Room::dailies);
  const int raised = platform.raised;
  app.routeNotification(server.shown[0].hints.value("film").toString().toStdString(), "notes");
  EXPECT_EQ(film.room(), Room::cut);
  EXPECT_GT(platform.raised, raised);
  EXPECT_EQ(app.film(), &film);

  // Switched off, the kind is dropped before it reaches the bus.
  AppPreferences::set("notifyCutReady", false);
  deliver("Warmer");
  film.refresh(false);
  EXPECT_EQ(film.layers().sweepToken(), sweep + 2);
  // A notification that went out would reach the server before this reply.
  QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
  QCoreApplication::processEvents();
  EXPECT_EQ(server.shown.size(), 1u);
}

TEST_F(NotificationTest, AQuestionAwayFromTheCutRoomIsNotifiedAndItsClickLeadsToTheQuestions) {
  BusPlatform platform;
  AppModel app(platform, {"korvessan-app"});
  SystemNotifications::Desktop desktop;
  desktop.mainWindowFocused = [] { return true; };
  desktop.notify = [&](const NotificationRequest& r) { platform.notifications.post(r); };
  SystemNotifications::install(app, std::move(desktop));
  QObject::connect(&platform.notifications, &DesktopNotifications::activated, &app,
                   [&app](const std::string& film, const std::string& room) { app.routeNotification(film, room); });
  auto at = places.root / "Harbour.korvessan";
  ProjectStore::create(at, "Harbour");
  app.open(at);
  ASSERT_NE(app.film(), nullptr);
  FilmModel& film = *app.film();
  film.state().setRoom(Room::dailies);
  // Questions there at the first read are old news.
  ASSERT_TRUE(runUntil([&] { return film.cursor() >= 0; }));

  // A cut delivered, so the cut room opens.
  ProjectStore other(at);
  auto n = other.notes().addComment("Tighter", "Director", std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, NoteFields{});
  auto t = other.turnovers().turnOver({n.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  other.turnovers().completeTurnover(t.id, std::nullopt, std::nullopt, {AnswerInput(n.id, "Done.")});
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return server.shown.size() == 1; }));
  server.shown.clear();
  film.state().setRoom(Room::dailies);
  film.layers().setToast(std::nullopt);

  auto ask = [&](const std::string& text) {
    EditorQuestion q;
    q.kind = "question";
    q.text = text;
    q.allowsText = true;
    q.choices = {QuestionChoice("a", "The close one", std::nullopt, std::nullopt, false),
                 QuestionChoice("b", "The far one", std::nullopt, std::nullopt, false)};
    other.turnovers().ask(q);
    film.refresh(true);
  };
  ask("Which take of the harbour?");
  ASSERT_TRUE(runUntil([&] { return server.shown.size() == 1; }));
  const auto shown = server.shown[0];
  EXPECT_EQ(shown.title.toStdString(), "The editor has a question");
  EXPECT_EQ(shown.body.toStdString(), "Which take of the harbour?");
  EXPECT_EQ(shown.hints.value("key").toString(), "notifyQuestion");
  EXPECT_EQ(shown.hints.value("room").toString(), "cut");
  EXPECT_EQ(shown.hints.value("film").toString().toStdString(), film.runtime()->store().url().string());
  EXPECT_EQ(shown.hints.value("sound-name").toString(), "message-new-instant");
  EXPECT_FALSE(shown.hints.contains("suppress-sound"));
  EXPECT_FALSE(film.layers().toast());

  AppPreferences::set("notificationSound", std::string("none"));
  // One question is open at a time; the film's next event goes the same way.
  app.post(film, "The editor has a question", "And the pier?", "notifyQuestion");
  ASSERT_TRUE(runUntil([&] { return server.shown.size() == 2; }));
  EXPECT_EQ(server.shown[1].hints.value("suppress-sound"), QVariant(true));
  EXPECT_FALSE(server.shown[1].hints.contains("sound-name"));

  // A click on one that leads to the notes: the open film stays open and
  // shows its questions.
  platform.notifications.post({"Notes", "", {{"room", "notes"}, {"film", film.runtime()->store().url().string()}}});
  ASSERT_TRUE(runUntil([&] { return server.shown.size() == 3; }));
  ASSERT_NE(film.writing().notesTab(), NotesTab::questions);
  // Only the notification's own click counts, from the server that showed
  // it: another program on the bus saying so is not heard.
  {
    auto stranger = QDBusConnection::connectToBus(QString::fromStdString(address), "other-program");
    QDBusMessage said =
        QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    said << uint(3) << QStringLiteral("default");
    ASSERT_TRUE(stranger.send(said));
    // Past the bus once that was sent: the application hears the bus after it.
    stranger.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    DesktopBus::shared().ask(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus", "GetId"),
                             std::chrono::seconds(10));
    QCoreApplication::processEvents();
    EXPECT_NE(film.room(), Room::cut);
    EXPECT_NE(film.writing().notesTab(), NotesTab::questions);
    QDBusConnection::disconnectFromBus("other-program");
  }
  Q_EMIT server.ActionInvoked(3, QStringLiteral("other"));
  Q_EMIT server.ActionInvoked(3, QStringLiteral("default"));
  ASSERT_TRUE(runUntil([&] { return film.room() == Room::cut; }));
  EXPECT_EQ(app.film(), &film);
  EXPECT_EQ(film.writing().notesTab(), NotesTab::questions);
  SystemNotifications::reset();
}

TEST(NotificationBodyTest, MarkupInABodyIsShownAsText) {
  EXPECT_EQ(DesktopNotifications::escapedBody("Cut <b>2</b> & \"3\"").toStdString(),
            "Cut &lt;b&gt;2&lt;/b&gt; &amp; &quot;3&quot;");
}

}  // namespace

#include "NotificationTests.moc"
