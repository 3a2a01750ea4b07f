/*
 * Checks two jobs done as the application launches: asking an update feed whether a newer version
 * exists, and asking the user about crash files found on disk. The update cases run AppUpdates
 * against a small HTTP server on this machine and judge it by the checked signal, the alerts on
 * FakePlatform, the request paths and the stored lastUpdateCheck. The crash cases write crash
 * files of set ages, then drive CrashReportsLaunch through hooks and a hand-moved clock. In both,
 * dates and settings must be in place before the launch object starts, because it decides by them.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/shell/AppUpdates.hpp"
#include "app/shell/CrashReportsLaunch.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/CrashHandler.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

#include <mutex>
#include <thread>

namespace korvessan {
namespace {

using testing::AppPlaces;
using testing::FakePlatform;
using testing::waitForSignal;
namespace fs = std::filesystem;

// --- Self-update ---------------------------------------------------------------------------

double secondsNow() {
  // Fractional seconds since the epoch, the unit in which lastUpdateCheck is kept, so an age is
  // taken off by plain subtraction.
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The last check an hour ago: a launch then asks no feed.
void checkedAnHourAgo() {
  AppPreferences::set("lastUpdateCheck", secondsNow() - 3600);
}

TEST(AppUpdates, WhoGetsAnUpdater) {
  AppPlaces places;
  // Without a recent check the "a feed" row would start one in the constructor, and canCheck() is
  // false while a check runs.
  checkedAnHourAgo();
  struct Case {
    const char* name;
    std::string feed;
    std::vector<std::string> arguments;
    // The "under test" row has the feed and arguments of "a feed" and differs in this flag alone,
    // so the missing updater can only come from it.
    bool testing;
    bool updater;
  };
  const Case cases[] = {
      {"a feed", "https://example.org/feed.json", {"korvessan-app"}, false, true},
      {"no feed", "", {"korvessan-app"}, false, false},
      {"a snapshot",
       "https://example.org/feed.json",
       {"korvessan-app", "--snapshot", "00-shell", "s.png"},
       false,
       false},
      {"all snapshots", "https://example.org/feed.json", {"korvessan-app", "--snapshot-all", "out"}, false, false},
      {"a probe", "https://example.org/feed.json", {"korvessan-app", "--popover-probe"}, false, false},
      {"the room probe", "https://example.org/feed.json", {"korvessan-app", "--room-probe"}, false, false},
      {"under test", "https://example.org/feed.json", {"korvessan-app"}, true, false},
      {"plain http elsewhere", "http://example.org/feed.json", {"korvessan-app"}, false, false},
  };
  for (const auto& c : cases) {
    AppUpdates updates(c.feed, c.arguments, c.testing, "1.0", nullptr);
    EXPECT_EQ(updates.hasController(), c.updater) << c.name;
    EXPECT_EQ(updates.canCheck(), c.updater) << c.name;
  }
  // The real process under test has none, whatever its preferences say.
  EXPECT_FALSE(AppUpdates(AppUpdates::configuredFeed(), {"x"}, true, "1.0", nullptr).hasController());
}

TEST(AppUpdates, VersionsAndFeeds) {
  // Parts compare as numbers: 10 is above 9, though as text "1.2.10" would sort before "1.2.9".
  EXPECT_TRUE(AppUpdates::isNewer("1.2.10", "1.2.9"));
  EXPECT_TRUE(AppUpdates::isNewer("2", "1.9.9"));
  // A part that is absent counts as zero, so "1.2" and "1.2.0" are equal and neither is newer.
  EXPECT_FALSE(AppUpdates::isNewer("1.2", "1.2.0"));
  EXPECT_FALSE(AppUpdates::isNewer("1.1.9", "1.2"));
  auto feed = AppUpdates::parseFeed(R"({"version":"1.3","notes":"Faster dailies.","page":"https://k.example/1.3"})");
  EXPECT_EQ(feed.version, "1.3");
  // In turn: no JSON, a list instead of an object, notes and page absent, a version that is a
  // number, and a page with a file: address. An empty notes text is not among the errors; the
  // feeds below use one.
  for (const char* bad : {"", "[]", R"({"version":"1.3"})", R"({"version":1,"notes":"","page":"https://x"})",
                          R"({"version":"1.3","notes":"","page":"file:///bin/sh"})"}) {
    try {
      AppUpdates::parseFeed(bad);
      // Reached only when parseFeed() accepted the text; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << bad;
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_update_feed");
    }
  }
}

// A feed on 127.0.0.1 that counts every request, so a download would show.
class FeedServer {
public:
  explicit FeedServer(std::string body) : body_(std::move(body)) {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's threads while the test reads the list on its own, so both
      // sides take the lock.
      std::lock_guard guard(lock_);
      paths_.push_back(req.path);
      res.set_content(body_, "application/json");
    });
    // The port is chosen here, on the caller's thread, so url() is right as soon as the
    // constructor returns; only the listening moves to the thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FeedServer() {
    // stop() ends the listen loop so that join() can return. The join has to come before the
    // members go, since destroying a joinable std::thread ends the process.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed.json"; }
  std::vector<std::string> paths() {
    std::lock_guard guard(lock_);
    return paths_;
  }

private:
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  // Assigned in the constructor's body, when the lock and the list declared below already exist
  // for the handler to use.
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> paths_;
};

TEST(AppUpdates, ChecksTellAndNeverDownload) {
  const std::string newer =
      R"({"version":"9.0","notes":"A new room.","page":"http://127.0.0.1:1/download/korvessan.deb"})";
  const std::string same = R"({"version":"1.0","notes":"","page":"https://k.example/1.0"})";
  struct Case {
    const char* name;
    std::optional<std::string> body;  // none: nothing listens
    AppUpdates::Outcome outcome;
    const char* message;
  };
  const Case cases[] = {
      {"newer", newer, AppUpdates::Outcome::newer, "Korvessan 9.0 is available."},
      {"same", same, AppUpdates::Outcome::current, "Korvessan is up to date."},
      {"unreachable", std::nullopt, AppUpdates::Outcome::failed, "Korvessan couldn’t check for updates."},
  };
  AppPlaces places;
  for (const auto& c : cases) {
    // Repeated for each row, as a finished check moves the date. It keeps the constructor from
    // starting a check of its own, which would fail the canCheck() assertion below.
    checkedAnHourAgo();
    // Declared ahead of updates and so destroyed after it: the feed stays up for as long as
    // something may ask it. It stays null in the unreachable row.
    std::unique_ptr<FeedServer> server;
    std::string url = "http://127.0.0.1:9/feed.json";  // the discard port: refused
    if (c.body) {
      server = std::make_unique<FeedServer>(*c.body);
      url = server->url();
    }
    FakePlatform platform;
    AppUpdates updates(url, {"korvessan-app"}, false, "1.0", &platform);
    ASSERT_TRUE(updates.canCheck());
    // A check asked for this way shows one alert for each outcome in the table, even "up to date"
    // and a failure, which a launch check keeps to itself when the version is the same.
    updates.checkNow(true);
    EXPECT_FALSE(updates.canCheck()) << c.name;  // while the check runs
    ASSERT_TRUE(waitForSignal(&updates, &AppUpdates::checked)) << c.name;
    EXPECT_TRUE(updates.canCheck());
    EXPECT_EQ(updates.lastOutcome(), c.outcome) << c.name;
    ASSERT_EQ(platform.alerts.size(), 1u) << c.name;
    EXPECT_EQ(platform.alerts[0].message, c.message);
    if (server) {
      EXPECT_EQ(server->paths(), std::vector<std::string>{"/feed.json"}) << c.name;
    }
  }
}

// The limit is 24 hours, or 86400 seconds. In the "exactly a day ago" row a moment passes between
// writing the date and building AppUpdates, so the age is just over the limit. A date 48 hours
// ahead gives a negative age and must still lead to a check; going by age alone, none would run
// for the next 72 hours.
TEST(AppUpdates, ALaunchChecksWhenADayHasPassedAndOnlyThen) {
  const std::string newer = R"({"version":"9.0","notes":"A new room.","page":"https://k.example/9.0"})";
  const std::string same = R"({"version":"1.0","notes":"","page":"https://k.example/1.0"})";
  const double hour = 3600;
  struct Case {
    const char* name;
    std::optional<double> lastAgo;  // none: never checked
    bool automatic;
    std::string body;
    bool checksAtLaunch;
    std::size_t alerts;  // only a newer version is told after a check nobody asked for
  };
  const Case cases[] = {
      {"never checked", std::nullopt, true, same, true, 0},
      {"25 hours ago", 25 * hour, true, newer, true, 1},
      {"exactly a day ago", 24 * hour, true, same, true, 0},
      {"an hour ago", hour, true, newer, false, 0},
      {"ahead of the clock", -48 * hour, true, same, true, 0},
      {"automatic checks off", std::nullopt, false, newer, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppPlaces places;
    // Both preferences are written before AppUpdates is built, because its constructor decides on
    // the launch check: canCheck() is already false right after it.
    AppUpdates::setAutomaticallyChecks(c.automatic);
    if (c.lastAgo) AppPreferences::set("lastUpdateCheck", secondsNow() - *c.lastAgo);
    FeedServer server(c.body);
    FakePlatform platform;
    // Taken before the launch, so the stored date must have been renewed by this check. In the "an
    // hour ago" row the old value would lie 3600 seconds too low.
    const double launched = secondsNow();
    AppUpdates updates(server.url(), {"korvessan-app"}, false, "1.0", &platform);
    ASSERT_TRUE(updates.hasController());
    if (!c.checksAtLaunch) {
      // Nothing started: a check asked for now is the feed's one request.
      EXPECT_TRUE(updates.canCheck());
      updates.checkNow(true);
    } else {
      EXPECT_FALSE(updates.canCheck());
    }
    ASSERT_TRUE(waitForSignal(&updates, &AppUpdates::checked));
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/feed.json"});
    // The alerts column counts only for a check made at launch. The other rows asked by hand
    // through checkNow(true), which shows one alert whatever the column says.
    EXPECT_EQ(platform.alerts.size(), c.checksAtLaunch ? c.alerts : 1u);
    ASSERT_TRUE(AppPreferences::number("lastUpdateCheck"));
    EXPECT_GE(*AppPreferences::number("lastUpdateCheck"), launched);
    // A second launch the same day asks nothing.
    AppUpdates again(server.url(), {"korvessan-app"}, false, "1.0", &platform);
    EXPECT_TRUE(again.canCheck());
    EXPECT_EQ(server.paths().size(), 1u);
  }
}

// --- The crash question -----------------------------------------------------------------

class CrashLaunchTest : public ::testing::Test {
protected:
  // Stays the first member: crashes below is built from places.root, and members are initialised
  // in the order of declaration.
  AppPlaces places;
  fs::path crashes = places.root / "Crashes";
  FakePlatform platform;
  // Guards sent, as the send hook may be called away from the test's thread.
  std::mutex lock;
  std::vector<std::vector<CrashReporting::CrashFile>> sent;
  int clientStarts = 0;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  // Fixed once per test, so the time that CrashReportsLaunch is told does not move while it works.
  CrashReportsLaunch::Date now = std::chrono::system_clock::now();

  void SetUp() override {
    // Each test gets its own settings store under places.root, and TearDown takes it out again, so
    // no answer or date kept there reaches the next test.
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(places.root / "shared.json"));
    fs::create_directories(crashes);
  }
  void TearDown() override { SharedSettings::setDefaults(nullptr); }

  // The hooks capture this fixture and write to its members, so a CrashReportsLaunch built from
  // them must not outlive the test body.
  CrashReportsLaunch::Services services(bool allowed = true) {
    CrashReportsLaunch::Services s;
    s.allowedHere = [allowed] { return allowed; };
    s.startClient = [this](const std::string& p) {
      EXPECT_EQ(p, "app");
      ++clientStarts;
    };
    s.send = [this](const std::vector<CrashReporting::CrashFile>& files) {
      std::lock_guard guard(lock);
      sent.push_back(files);
    };
    s.folder = crashes;
    s.platform = &platform;
    s.clock = clock;
    s.now = [this] { return now; };
    return s;
  }
  // A crash file the way the crash handler writes it, dated `ago` back.
  fs::path crash(const char* process, std::chrono::seconds ago) {
    // Static, so each call in the process gets a new pid, beginning with 4001, and no two crashes
    // share one.
    static int pid = 4000;
    auto file = CrashHandler::childCrashed(process, ++pid, SIGSEGV, crashes);
    EXPECT_TRUE(file);
    // ASSERT_TRUE can't be used in a function that returns a value, so the empty case leaves by
    // hand before file is dereferenced.
    if (!file) return {};
    fs::last_write_time(*file, fs::file_time_type::clock::now() - ago);
    return *file;
  }
  // start() only puts the look on the clock; it runs once the clock is advanced, so the order of
  // these steps matters. A failed ASSERT here leaves look() but not the test that called it.
  void look(CrashReportsLaunch& launch) {
    launch.start();
    clock->advance(2);
    ASSERT_TRUE(waitForSignal(&launch, &CrashReportsLaunch::looked));
  }
  std::size_t sends() {
    std::lock_guard guard(lock);
    return sent.size();
  }
};

TEST_F(CrashLaunchTest, OneQuestionForThreeCrashesAndSendReportSendsThem) {
  for (int i = 1; i <= 3; ++i) crash("KorvessanApp", std::chrono::hours(i));
  crash("KorvessanApp", std::chrono::hours(24 * 8));  // older than the first look goes
  platform.alertAnswer = 0;                           // Send Report
  CrashReportsLaunch launch(services());
  // Attached before the look, so a signal sent during it is counted. The check further down waits
  // only if the count is still zero, because wait() alone would miss a signal already sent.
  QSignalSpy handedOver(&launch, &CrashReportsLaunch::reportsSent);
  look(launch);
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Korvessan closed unexpectedly.");
  EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Send Report", "Not Now"}));
  EXPECT_TRUE(CrashReporting::sends());
  EXPECT_EQ(clientStarts, 1);
  ASSERT_TRUE(handedOver.count() > 0 || handedOver.wait(10'000));
  ASSERT_EQ(sends(), 1u);
  EXPECT_EQ(sent[0].size(), 3u);
  // The date moved to the newest file, before the question.
  ASSERT_TRUE(CrashReporting::handledThrough());
}

TEST_F(CrashLaunchTest, NotNowIsNotAskedAgainAndAnEqualDateIsNotLookedAt) {
  auto file = crash("KorvessanApp", std::chrono::minutes(5));
  platform.alertAnswer = 1;  // Not Now
  {
    // The inner scope ends the first launch before the second is built, as with two runs of the
    // application.
    CrashReportsLaunch launch(services());
    look(launch);
  }
  EXPECT_EQ(platform.alerts.size(), 1u);
  EXPECT_FALSE(CrashReporting::sends());
  const auto stored = CrashReporting::handledThrough();
  ASSERT_TRUE(stored);
  // The next launch, no new crash: no question; the file's date equals the stored one.
  CrashReportsLaunch again(services());
  // Only files strictly newer than the stored date count. If an equal date did too, this same file
  // would bring the question up again.
  look(again);
  EXPECT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(CrashReporting::handledThrough(), stored);
  EXPECT_EQ(clientStarts, 0);
}

TEST_F(CrashLaunchTest, WithReportsOnOnlyStartedProgramsAreSentAndNothingIsAsked) {
  CrashReporting::setSends(true);
  crash("KorvessanApp", std::chrono::minutes(3));
  crash("ffmpeg", std::chrono::minutes(2));
  CrashReportsLaunch launch(services());
  look(launch);
  EXPECT_TRUE(platform.alerts.empty());
  EXPECT_EQ(clientStarts, 1);
  // Read without a further wait, so the files must have been handed to send by the time looked is
  // signalled.
  ASSERT_EQ(sends(), 1u);
  ASSERT_EQ(sent[0].size(), 1u);
  EXPECT_EQ(sent[0][0].process, "ffmpeg");
}

TEST_F(CrashLaunchTest, OffWithOnlyAStartedProgramsCrashAsksNothingButMovesTheDate) {
  crash("ffmpeg", std::chrono::minutes(2));
  CrashReportsLaunch launch(services());
  look(launch);
  EXPECT_TRUE(platform.alerts.empty());
  // The date moves although nothing was asked or sent, so this file is not taken up again by a
  // later launch.
  EXPECT_TRUE(CrashReporting::handledThrough());
}

TEST_F(CrashLaunchTest, NotAllowedHereDoesNothing) {
  CrashReporting::setSends(true);
  crash("KorvessanApp", std::chrono::minutes(2));
  CrashReportsLaunch launch(services(false));
  // Calls start() directly, because look() would wait for a signal that does not come here.
  // Reports are switched on so that the client would start if allowedHere were ignored.
  launch.start();
  EXPECT_EQ(clock->pending(), 0u);
  EXPECT_EQ(clientStarts, 0);
  EXPECT_FALSE(CrashReporting::handledThrough());
}

}  // namespace
}  // namespace korvessan
