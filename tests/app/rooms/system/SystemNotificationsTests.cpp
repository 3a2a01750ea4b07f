// Where an event reaches the director, on a fake desktop, with films opened
// from real stores.

#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/pieces/SystemNotifications.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>
#include <QLocale>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class SystemNotificationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SystemNotifications::reset();
    SystemNotifications::Desktop desktop;
    desktop.mainWindowFocused = [this] { return focused; };
    desktop.notify = [this](const NotificationRequest& r) { sent.push_back(r); };
    desktop.serverInformation = [this](std::function<void()> answered) { pending.push_back(std::move(answered)); };
    SystemNotifications::install(app, std::move(desktop));
    ProjectStore::create(places.root / "Harbour.korvessan", "Harbour");
    app.open(places.root / "Harbour.korvessan");
    ASSERT_NE(app.film(), nullptr);
  }
  void TearDown() override { SystemNotifications::reset(); }

  FilmModel& film() { return *app.film(); }
  std::string filmPath() { return film().runtime()->store().url().string(); }
  void screening(bool on) { film().screenings().setWatchingCut(on); }

  AppPlaces places;
  FakePlatform platform;
  AppModel app{platform, {"korvessan-app"}};
  bool focused = true;
  std::vector<NotificationRequest> sent;
  std::vector<std::function<void()>> pending;
};

TEST_F(SystemNotificationsTest, EachEventGoesWhereTheDirectorWillSeeIt) {
  struct Case {
    const char* name;
    std::string key;
    Room room;
    bool focused;
    bool toastShowing;
    // What came of it: "toast", "editor toast", "notification" or "nothing".
    std::string outcome;
    std::string targetRoom;
  } cases[] = {
      {"a question in the cut room", "notifyQuestion", Room::cut, true, false, "editor toast", ""},
      {"a question over another toast replaces it", "notifyQuestion", Room::cut, true, true, "editor toast", ""},
      {"a ready cut over a toast is dropped", "notifyCutReady", Room::cut, true, true, "nothing", ""},
      {"a ready cut in the cut room", "notifyCutReady", Room::cut, true, false, "editor toast", ""},
      {"a question in the dailies", "notifyQuestion", Room::dailies, true, false, "notification", "cut"},
      {"a delivery in the finish room", "notifyDelivery", Room::finish, true, false, "toast", ""},
      {"a delivery in the cut room", "notifyDelivery", Room::cut, true, false, "notification", "finish"},
      {"another window focused", "notifyQuestion", Room::cut, false, false, "notification", "cut"},
      {"a stopped editor in the cut room", "notifyEditorStopped", Room::cut, true, false, "editor toast", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    film().layers().setToast(c.toastShowing ? std::optional<Toast>(Toast::make("Earlier")) : std::nullopt);
    film().state().setRoom(c.room);
    focused = c.focused;
    SystemNotifications::post("Title", "Body", c.key, &film());
    const auto& toast = film().layers().toast();
    if (c.outcome == "nothing") {
      EXPECT_TRUE(sent.empty());
      ASSERT_TRUE(toast);
      EXPECT_EQ(toast->title, "Earlier");
    } else if (c.outcome == "notification") {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].title, "Title");
      EXPECT_EQ(sent[0].body, "Body");
      EXPECT_EQ(sent[0].hints.at("key"), c.key);
      EXPECT_EQ(sent[0].hints.at("room"), c.targetRoom);
      EXPECT_EQ(sent[0].hints.at("film"), filmPath());
    } else {
      EXPECT_TRUE(sent.empty());
      ASSERT_TRUE(toast);
      EXPECT_EQ(toast->title, "Title");
      EXPECT_EQ(toast->detail, "Body");
      EXPECT_EQ(toast->editor, c.outcome == "editor toast");
    }
  }
  // Without a film the event can only be a notification, tied to no film.
  sent.clear();
  SystemNotifications::post("Title", "Body", "notifyQuestion", nullptr);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].hints.at("film"), "");
}

TEST_F(SystemNotificationsTest, AKindSwitchedOffIsDroppedEvenDuringAScreening) {
  AppPreferences::set("notifyQuestion", false);
  film().state().setRoom(Room::dailies);
  SystemNotifications::post("The editor has a question", "Which?", "notifyQuestion", &film());
  screening(true);
  SystemNotifications::post("The editor has a question", "Which?", "notifyQuestion", &film());
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(film().layers().toast());
  EXPECT_TRUE(SystemNotifications::held().empty());
}

TEST_F(SystemNotificationsTest, AScreeningHoldsEventsUntilItEnds) {
  SystemNotifications::follow(app);
  film().state().setRoom(Room::cut);
  screening(true);
  SystemNotifications::post("Cut 2 is ready", "Harbour", "notifyCutReady", &film());
  SystemNotifications::post("Harbour is delivered", "1 file, 2 kB.", "notifyDelivery", &film());
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(film().layers().toast());
  ASSERT_EQ(SystemNotifications::held().size(), 2u);
  EXPECT_EQ(SystemNotifications::held()[0], (SystemNotifications::Held{"Cut 2 is ready", "Harbour", "notifyCutReady"}));

  // The screening ends: the cut shows as a toast in the cut room, the
  // delivery goes to the desktop, oldest first.
  screening(false);
  EXPECT_TRUE(SystemNotifications::held().empty());
  ASSERT_TRUE(film().layers().toast());
  EXPECT_EQ(film().layers().toast()->title, "Cut 2 is ready");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].title, "Harbour is delivered");

  // Holding switched off, a screening holds nothing.
  AppPreferences::set("holdDuringScreening", false);
  sent.clear();
  screening(true);
  film().state().setRoom(Room::dailies);
  SystemNotifications::post("The editor has a question", "Which?", "notifyQuestion", &film());
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(SystemNotifications::held().empty());
}

TEST_F(SystemNotificationsTest, AReleasedEntryWhoseKindWasSwitchedOffIsDropped) {
  screening(true);
  SystemNotifications::post("Cut 2 is ready", "Harbour", "notifyCutReady", &film());
  AppPreferences::set("notifyCutReady", false);
  screening(false);
  SystemNotifications::releaseHeld(&film());
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(film().layers().toast());
  EXPECT_TRUE(SystemNotifications::held().empty());
}

TEST_F(SystemNotificationsTest, TheSoundFollowsThePreference) {
  film().state().setRoom(Room::dailies);
  struct Case {
    std::optional<std::string> sound;
    bool silent;
  } cases[] = {{std::nullopt, false}, {"default", false}, {"none", true}, {"None", false}, {"glass", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sound.value_or("(unset)"));
    if (c.sound) AppPreferences::set("notificationSound", *c.sound);
    sent.clear();
    SystemNotifications::post("Title", "Body", "notifyQuestion", &film());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].hints.count("suppress-sound"), c.silent ? 1u : 0u);
    EXPECT_EQ(sent[0].hints.count("sound-name"), c.silent ? 0u : 1u);
    if (!c.silent) {
      EXPECT_EQ(sent[0].hints.at("sound-name"), "message-new-instant");
    }
  }
}

TEST_F(SystemNotificationsTest, PermissionIsAnsweredOnceTheServerHasAnswered) {
  int ran = 0;
  SystemNotifications::requestPermission([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  ASSERT_EQ(pending.size(), 1u);
  pending[0]();
  EXPECT_EQ(ran, 1);
  // The film window asks once it has turnovers, and again as they change.
  SystemNotifications::follow(app);
  Turnover t;
  t.id = "t1";
  film().state().setTurnovers({t});
  EXPECT_EQ(pending.size(), 2u);
  film().state().setTurnovers({});
  EXPECT_EQ(pending.size(), 2u);
  // Without a desktop nothing is asked, and nothing runs.
  SystemNotifications::reset();
  SystemNotifications::requestPermission([&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

TEST_F(SystemNotificationsTest, AppModelPostsGoThroughTheDecisions) {
  film().state().setRoom(Room::cut);
  app.post(film(), "The editor has a question", "Which?", "notifyQuestion");
  ASSERT_TRUE(film().layers().toast());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(platform.notifications.empty());
}

JobRecord exportJob(const std::string& id, const std::string& status, std::optional<std::string> path = {}) {
  JobRecord j;
  j.id = id;
  j.kind = "export";
  j.status = status;
  if (path) j.result = JSONValue{{"path", *path}};
  return j;
}

TEST_F(SystemNotificationsTest, DeliveriesEndingOneAfterTheOtherAreAnnouncedOnce) {
  TestFolder out;
  auto write = [&](const std::string& name, size_t bytes) {
    std::ofstream(out / name) << std::string(bytes, 'x');
    return (out / name).string();
  };
  auto a = write("a.mov", 1500), b = write("b.mov", 2500);
  std::vector<std::tuple<std::string, std::string, std::string>> told;
  film().onNotify = [&](const std::string& t, const std::string& body, const std::string& k) {
    told.emplace_back(t, body, k);
  };
  ScreeningCopy::jobIDs().insert("copy");
  film().state().setJobs({exportJob("j1", "running"), exportJob("j2", "running"), exportJob("copy", "running"),
                          exportJob("old", "completed", a)});
  DeliveryWatch::check(film());
  film().state().setJobs({exportJob("j1", "completed", a), exportJob("j2", "running"),
                          exportJob("copy", "completed", a), exportJob("old", "completed", a)});
  DeliveryWatch::check(film());
  EXPECT_TRUE(told.empty());
  film().state().setJobs({exportJob("j1", "completed", a), exportJob("j2", "completed", b),
                          exportJob("copy", "completed", a), exportJob("old", "completed", a)});
  DeliveryWatch::check(film());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(std::get<0>(told[0]), "Harbour is delivered");
  EXPECT_EQ(std::get<1>(told[0]),
            "2 files, " + QLocale::system().formattedDataSize(4000, 1, QLocale::DataSizeSIFormat).toStdString() + ".");
  EXPECT_EQ(std::get<2>(told[0]), "notifyDelivery");
  DeliveryWatch::check(film());
  EXPECT_EQ(told.size(), 1u);

  // A failed export and one without a path are not counted; a missing file
  // counts but adds no size.
  film().state().setJobs({exportJob("j3", "running"), exportJob("j4", "running"), exportJob("j5", "running")});
  DeliveryWatch::check(film());
  film().state().setJobs({exportJob("j3", "failed", a), exportJob("j4", "completed"),
                          exportJob("j5", "completed", (out / "gone.mov").string())});
  DeliveryWatch::check(film());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(std::get<1>(told[1]),
            "1 file, " + QLocale::system().formattedDataSize(0, 1, QLocale::DataSizeSIFormat).toStdString() + ".");
  ScreeningCopy::jobIDs().erase("copy");

  // A timeline export seen running before it was known as one holds no batch.
  film().state().setJobs({exportJob("late", "running"), exportJob("j6", "running")});
  DeliveryWatch::check(film());
  ScreeningCopy::jobIDs().insert("late");
  film().state().setJobs({exportJob("late", "running"), exportJob("j6", "completed", b)});
  DeliveryWatch::check(film());
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(std::get<1>(told[2]).rfind("1 file, ", 0), 0u);
  ScreeningCopy::jobIDs().erase("late");
}

}  // namespace
