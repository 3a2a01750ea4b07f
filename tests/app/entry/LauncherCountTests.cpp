// The count on the application's icon in the desktop's launcher: the open
// film's open questions and unreviewed answers, brought up to date by each
// notification the film posts, taken away at 0 and when the film closes. The
// desktop layer sends it as the launcher-entry signal on the session bus; a
// private dbus-daemon and a listener on it read what went out.

#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/shell/DesktopLauncherEntry.hpp"
#include "app/shell/FilmWindowView.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "support/SessionBus.hpp"

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Runs the event loop until `done` holds, for at most 10 s.
bool runUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10'000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

// A film another process (the editor's tool server) answers notes of and
// asks questions in.
class WaitingFilm {
public:
  explicit WaitingFilm(const std::filesystem::path& at) : at_(at) { ProjectStore::create(at, "Harbour"); }
  const std::filesystem::path& at() const { return at_; }

  // Two notes turned over and answered: two answers wait for review.
  std::vector<std::string> answerTwo() {
    std::vector<std::string> ids;
    for (const char* text : {"Tighter here", "Warmer there"})
      ids.push_back(other()
                        .notes()
                        .addComment(text, "Director", std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, NoteFields{})
                        .id);
    auto t = other().turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    other().turnovers().completeTurnover(t.id, std::nullopt, std::nullopt,
                                         {AnswerInput(ids[0], "Done."), AnswerInput(ids[1], "Done too.")});
    return ids;
  }
  std::string ask(const std::string& text) {
    EditorQuestion q;
    q.id = "question-" + std::to_string(++asked_);
    q.kind = "question";
    q.text = text;
    q.allowsText = true;
    q.choices = {QuestionChoice("a", "The close one", std::nullopt, std::nullopt, false),
                 QuestionChoice("b", "The far one", std::nullopt, std::nullopt, false)};
    return other().turnovers().ask(q).id;
  }
  ProjectStore& other() {
    if (!other_) other_ = std::make_unique<ProjectStore>(at_);
    return *other_;
  }

private:
  std::filesystem::path at_;
  std::unique_ptr<ProjectStore> other_;
  int asked_ = 0;
};

class LauncherCount : public ::testing::Test {
protected:
  AppPlaces places;
};

// With one open question and two unreviewed answers the launcher shows 3;
// each notification the film posts sends the count, also one whose kind the
// director switched off; 0 and closing the film take it away.
TEST_F(LauncherCount, TheOpenFilmsQuestionsAndUnreviewedAnswersGoWithEachNotification) {
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  WaitingFilm waiting(places.root / "Harbour.korvessan");
  app.open(waiting.at());
  ASSERT_NE(app.film(), nullptr);
  FilmModel& film = *app.film();
  ASSERT_TRUE(runUntil([&] { return film.cursor() >= 0; }));
  ASSERT_TRUE(platform.badges.empty()) << "opening a film posts nothing, so sends no count";

  const auto notes = waiting.answerTwo();
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return !platform.badges.empty(); }));
  ASSERT_FALSE(platform.notifications.empty());
  EXPECT_EQ(platform.notifications.back().hints.at("key"), "notifyCutReady");
  EXPECT_EQ(platform.badges.back(), 2);

  const std::string question = waiting.ask("Which take of the harbour?");
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return platform.badges.size() == 2; }));
  EXPECT_EQ(platform.notifications.back().title, "The editor has a question");
  EXPECT_EQ(platform.badges.back(), 3);
  EXPECT_EQ(film.queries().openQuestions().size(), 1u);
  EXPECT_EQ(film.queries().unreviewedAnswers().size(), 2u);

  // The director has switched questions off: nothing is shown, the count
  // still follows.
  AppPreferences::set("notifyQuestion", false);
  const std::size_t shown = platform.notifications.size();
  waiting.other().turnovers().answerQuestion(question, std::nullopt, std::string("The far one"));
  waiting.ask("And the pier?");
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return platform.badges.size() == 3; }));
  EXPECT_EQ(platform.notifications.size(), shown);
  EXPECT_EQ(platform.badges.back(), 3);

  // Everything dealt with: 0, and the count goes.
  for (const auto& id : notes) waiting.other().turnovers().acceptAnswer(id);
  for (const auto& q : waiting.other().turnovers().questions())
    if (!q.answer) waiting.other().turnovers().answerQuestion(q.id, std::nullopt, std::string("Either"));
  film.refresh(true);
  app.updateDockBadge();
  EXPECT_EQ(platform.badges.back(), 0);

  waiting.ask("One more?");
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return !platform.badges.empty() && platform.badges.back() == 1; }));
  EXPECT_TRUE(app.closeFilm());
  EXPECT_EQ(platform.badges.back(), 0);
  // No film open: none.
  app.updateDockBadge();
  EXPECT_EQ(platform.badges.back(), 0);
}

// The film's window keeps the count current as what waits changes, with no
// notification: the director dealing with every answer takes it to 0. It
// sends nothing for the values it first finds.
TEST_F(LauncherCount, TheFilmWindowSendsTheCountWhenWhatWaitsChanges) {
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  WaitingFilm waiting(places.root / "Harbour.korvessan");
  const auto notes = waiting.answerTwo();
  app.open(waiting.at());
  ASSERT_NE(app.film(), nullptr);
  FilmModel& film = *app.film();
  ASSERT_TRUE(runUntil([&] { return film.cursor() >= 0; }));
  ASSERT_EQ(film.queries().unreviewedAnswers().size(), 2u);
  FilmWindowView window;
  window.setApp(&app);
  window.setFilm(&film);
  QCoreApplication::processEvents();
  EXPECT_TRUE(platform.badges.empty()) << "nothing for the first values";

  waiting.other().turnovers().acceptAnswer(notes[0]);
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return !platform.badges.empty() && platform.badges.back() == 1; }));
  waiting.other().turnovers().acceptAnswer(notes[1]);
  film.refresh(true);
  ASSERT_TRUE(runUntil([&] { return platform.badges.back() == 0; }));
  const std::size_t sent = platform.badges.size();
  // A refresh that changes neither count sends nothing more.
  film.refresh(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(platform.badges.size(), sent);
  window.setFilm(nullptr);
}

// Every launcher-entry signal on the bus, whole.
class LauncherListener : public QObject {
  Q_OBJECT
public:
  std::vector<QDBusMessage> updates;

public Q_SLOTS:
  void onUpdate(const QDBusMessage& message) { updates.push_back(message); }
};

// The film's platform sends the count through the desktop layer's own
// launcher entry, on the test's bus.
class BusPlatform : public FakePlatform {
public:
  explicit BusPlatform(const std::string& address) : bus(QString::fromStdString(address)), launcher(bus) {}
  DesktopBus bus;
  DesktopLauncherEntry launcher;
  void setBadgeCount(int count) override {
    FakePlatform::setBadgeCount(count);
    launcher.show(count);
  }
};

struct Sent {
  QString uri;
  qint64 count = -1;
  bool visible = true;
};

Sent read(const QDBusMessage& update) {
  EXPECT_EQ(update.type(), QDBusMessage::SignalMessage);
  EXPECT_EQ(update.interface(), "com.canonical.Unity.LauncherEntry");
  EXPECT_EQ(update.member(), "Update");
  EXPECT_EQ(update.signature(), "sa{sv}");
  EXPECT_TRUE(update.path().startsWith("/com/canonical/unity/launcherentry/")) << update.path().toStdString();
  Sent sent;
  const QVariantList arguments = update.arguments();
  if (arguments.size() != 2) {
    ADD_FAILURE() << "the signal holds " << arguments.size() << " arguments";
    return sent;
  }
  sent.uri = arguments[0].toString();
  const QVariantMap properties = qdbus_cast<QVariantMap>(arguments[1]);
  EXPECT_EQ(properties.size(), 2) << "count and count-visible";
  // Launchers read the count as a 64-bit integer.
  EXPECT_EQ(properties.value("count").metaType(), QMetaType::fromType<qlonglong>());
  EXPECT_EQ(properties.value("count-visible").metaType(), QMetaType::fromType<bool>());
  sent.count = properties.value("count").toLongLong();
  sent.visible = properties.value("count-visible").toBool();
  return sent;
}

TEST_F(LauncherCount, TheCountGoesOutOnTheSessionBusForTheApplicationsDesktopEntry) {
  SessionBus daemon;
  ASSERT_FALSE(daemon.address().empty());
  const QString address = QString::fromStdString(daemon.address());
  QDBusConnection listening = QDBusConnection::connectToBus(address, "launcher-listener");
  ASSERT_TRUE(listening.isConnected());
  LauncherListener listener;
  ASSERT_TRUE(listening.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &listener,
                                SLOT(onUpdate(QDBusMessage))));
  {
    BusPlatform platform(daemon.address());
    AppModel app(platform, {"korvessan-app"});
    WaitingFilm waiting(places.root / "Harbour.korvessan");
    app.open(waiting.at());
    ASSERT_NE(app.film(), nullptr);
    FilmModel& film = *app.film();
    ASSERT_TRUE(runUntil([&] { return film.cursor() >= 0; }));

    const auto notes = waiting.answerTwo();
    waiting.ask("Which take of the harbour?");
    film.refresh(true);
    ASSERT_TRUE(runUntil([&] { return !listener.updates.empty() && read(listener.updates.back()).count == 3; }));
    const Sent three = read(listener.updates.back());
    EXPECT_EQ(three.uri, "application://" + QString::fromLatin1(DesktopLauncherEntry::desktopID) + ".desktop");
    EXPECT_TRUE(three.visible);
    const QString path = listener.updates.back().path();

    for (const auto& id : notes) waiting.other().turnovers().acceptAnswer(id);
    for (const auto& q : waiting.other().turnovers().questions())
      waiting.other().turnovers().answerQuestion(q.id, std::nullopt, std::string("The far one"));
    film.refresh(true);
    app.updateDockBadge();
    // The count goes out without waiting on the bus, so the refresh's own
    // update may come before or after the one asked for: the last one counts.
    ASSERT_TRUE(runUntil([&] { return !listener.updates.empty() && read(listener.updates.back()).count == 0; }));
    const Sent none = read(listener.updates.back());
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.visible);
    EXPECT_EQ(listener.updates.back().path(), path) << "one path while the application runs";

    waiting.ask("And the pier?");
    film.refresh(true);
    ASSERT_TRUE(runUntil([&] { return read(listener.updates.back()).count == 1; }));
    EXPECT_TRUE(read(listener.updates.back()).visible);
    const std::size_t shown = listener.updates.size();
    EXPECT_TRUE(app.closeFilm());
    ASSERT_TRUE(runUntil([&] { return listener.updates.size() == shown + 1; }));
    const Sent closed = read(listener.updates.back());
    EXPECT_EQ(closed.count, 0);
    EXPECT_FALSE(closed.visible);
  }
  QDBusConnection::disconnectFromBus("launcher-listener");
}

// Without a session bus nothing is sent and nothing fails.
TEST(LauncherEntry, WithoutABusTheCountIsDroppedQuietly) {
  DesktopBus none(QStringLiteral("unix:path=/nonexistent/korvessan-no-bus"));
  EXPECT_EQ(none.state(), DesktopBus::State::absent);
  DesktopLauncherEntry launcher(none);
  launcher.show(4);
  launcher.show(0);
  EXPECT_EQ(DesktopLauncherEntry::applicationURI(), "application://korvessan.desktop");
}

}  // namespace

#include "LauncherCountTests.moc"
