// The quit's questions, on a film opened from a real store.

#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/rooms/system/QuitGuard.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>

namespace korvessan::testing::quitguardtests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Answers each alert with the next of `answers`, then with the last button.
class AnsweringPlatform : public FakePlatform {
public:
  std::deque<int> answers;
  int alert(const AlertRequest& request) override {
    alerts.push_back(request);
    if (answers.empty()) return int(request.buttons.size()) - 1;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
};

JobRecord job(const std::string& id, const std::string& kind, int32_t owner, const std::string& status) {
  JobRecord j;
  j.id = id;
  j.kind = kind;
  j.ownerPID = owner;
  j.status = status;
  return j;
}

EditorRun run(EditorJob what, EditorRunState state) {
  EditorRun r;
  r.id = "run-1";
  r.job = what;
  r.state = state;
  return r;
}

class QuitGuardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProjectStore::create(places.root / "Harbour.korvessan", "Harbour");
    app.open(places.root / "Harbour.korvessan");
    ASSERT_NE(app.film(), nullptr);
  }
  FilmModel& film() { return *app.film(); }
  // Any live entry makes the runner count as busy; these cases never pause it.
  void makeLive() { runner.live["run-elsewhere"] = nullptr; }

  AppPlaces places;
  AnsweringPlatform platform;
  AppModel app{platform, {"korvessan-app"}};
  EditorRunner runner{applicationEventLoop(), &applicationEditorPrograms()};
  const int32_t self = int32_t(::getpid());
};

TEST_F(QuitGuardTest, RunningDeliveriesAreThisProcesssUnfinishedExports) {
  film().state().setJobs({job("j1", "export", self, "running"), job("j2", "export", self + 100000, "running"),
                          job("j3", "export", self, "completed"), job("j4", "index", self, "running"),
                          job("j5", "export", self, "queued"), job("j6", "exports", self, "running")});
  auto running = QuitGuard::runningDeliveries(&film());
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[0].id, "j1");
  EXPECT_EQ(running[1].id, "j5");
  EXPECT_TRUE(QuitGuard::runningDeliveries(nullptr).empty());
}

TEST_F(QuitGuardTest, TheEditorsSentenceFollowsTheActiveJob) {
  EXPECT_EQ(QuitGuard::editorDoing(nullptr), "The editor is working.");
  EXPECT_EQ(QuitGuard::editorDoing(&film()), "The editor is working.");
  ReviewCut one("cut-1", "Cut 1", 1, "s", 0), two("cut-2", "Cut 2", 2, "s", 0);
  film().state().setCuts({one, two});
  struct Case {
    EditorJob job;
    EditorRunState state;
    std::string sentence;
  } cases[] = {
      {EditorJob::turnover, EditorRunState::working, "The editor is cutting Cut 3."},
      {EditorJob::turnover, EditorRunState::starting, "The editor is cutting Cut 3."},
      {EditorJob::turnover, EditorRunState::paused, "The editor is working."},
      {EditorJob::logFootage, EditorRunState::working, "The editor is logging your footage."},
      {EditorJob::assemble, EditorRunState::working, "The editor is building the assembly."},
      {EditorJob::finish, EditorRunState::working, "The editor is finishing Harbour."},
      {EditorJob::style, EditorRunState::working, "The editor is making a style."},
      {EditorJob::technique, EditorRunState::working, "The editor is learning a technique."},
      {EditorJob::script, EditorRunState::working, "The editor is writing the picture for Harbour."},
      {EditorJob::breakdown, EditorRunState::working, "The editor is breaking down Harbour."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    film().runs().setRuns({run(c.job, c.state)});
    EXPECT_EQ(QuitGuard::editorDoing(&film()), c.sentence);
  }
  // Without a project the film is "Film".
  film().state().setProject(std::nullopt);
  film().runs().setRuns({run(EditorJob::finish, EditorRunState::working)});
  EXPECT_EQ(QuitGuard::editorDoing(&film()), "The editor is finishing Film.");
}

TEST_F(QuitGuardTest, NothingGoingOnQuitsAtOnceWithoutAQuestion) {
  AppModel empty(platform, {"korvessan-app"});
  EXPECT_EQ(QuitGuard::shouldTerminate(&empty, platform, runner, [] {}), QuitGuard::Reply::now);
  EXPECT_EQ(QuitGuard::shouldTerminate(nullptr, platform, runner, [] {}), QuitGuard::Reply::now);
  // An agent's tool server delivering is its own process's business.
  film().state().setJobs({job("j1", "export", self + 100000, "running")});
  EXPECT_EQ(QuitGuard::shouldTerminate(&app, platform, runner, [] {}), QuitGuard::Reply::now);
  EXPECT_TRUE(platform.alerts.empty());
}

// A turnover made just after the quit was answered queues a run that must
// wait for the next launch.
TEST_F(QuitGuardTest, AQuitAtOnceStartsNoRunQueuedAfterIt) {
  EXPECT_EQ(QuitGuard::shouldTerminate(&app, platform, runner, [] {}), QuitGuard::Reply::now);
  auto store = std::shared_ptr<ProjectStore>(ProjectStore::create(places.root / "Ferry.korvessan", "Ferry"));
  EditorRun queued = run(EditorJob::turnover, EditorRunState::queued);
  queued.program = "claudeCode";
  store->runs().saveRun(queued);
  runner.programOverride[EditorProgram::claudeCode] = "/bin/true";
  runner.helperOverride = "/bin/true";
  runner.recover(store);
  runner.pump();
  EXPECT_TRUE(runner.preparing.empty());
  EXPECT_TRUE(runner.live.empty());
  EXPECT_EQ(store->runs().run("run-1")->state, EditorRunState::queued);
}

TEST_F(QuitGuardTest, ADeliveryIsAskedAboutFirstAndKeepingItAsksNothingMore) {
  // A screening copy's export is worded as a delivery all the same.
  film().state().setJobs({job("screening", "export", self, "running")});
  makeLive();
  platform.answers = {1};
  EXPECT_EQ(QuitGuard::shouldTerminate(&app, platform, runner, [] {}), QuitGuard::Reply::cancel);
  ASSERT_EQ(platform.alerts.size(), 1u);
  const auto& asked = platform.alerts[0];
  EXPECT_EQ(asked.message, "Quit and stop delivering?");
  EXPECT_EQ(asked.informative,
            "Harbour is still being delivered. If you quit now, the files won’t be finished. You can deliver again "
            "later.");
  EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Quit", "Keep Delivering"}));
  EXPECT_EQ(asked.destructive, 0);

  // "Quit" goes on to the editor's question.
  platform.alerts.clear();
  platform.answers = {0, 1};
  EXPECT_EQ(QuitGuard::shouldTerminate(&app, platform, runner, [] {}), QuitGuard::Reply::cancel);
  ASSERT_EQ(platform.alerts.size(), 2u);
  EXPECT_EQ(platform.alerts[1].message, "The editor is working. Quit and pause it?");
}

TEST_F(QuitGuardTest, TheEditorsQuestionNamesWhatTheOpenFilmsRunDoes) {
  makeLive();
  platform.answers = {1};
  EXPECT_EQ(QuitGuard::shouldTerminate(&app, platform, runner, [] {}), QuitGuard::Reply::cancel);
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "The editor is working. Quit and pause it?");
  EXPECT_EQ(platform.alerts[0].informative, "It keeps its place. When you open Korvessan again, you can resume it.");
  EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Quit", "Cancel"}));
  EXPECT_FALSE(platform.alerts[0].destructive);

  film().state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 0), ReviewCut("cut-2", "Cut 2", 2, "s", 0)});
  film().runs().setRuns({run(EditorJob::turnover, EditorRunState::working)});
  platform.answers = {1};
  QuitGuard::shouldTerminate(&app, platform, runner, [] {});
  EXPECT_EQ(platform.alerts.back().message, "The editor is cutting Cut 3. Quit and pause it?");
}

TEST_F(QuitGuardTest, ClosingTheFilmAsksWhileThisProcessExportsIt) {
  int asked = 0;
  app.askToStopDelivering = [&](FilmModel&, const std::optional<std::string>&) {
    ++asked;
    return false;
  };
  film().state().setJobs({job("j1", "export", self + 100000, "running")});
  EXPECT_TRUE(app.mayCloseFilm(std::nullopt));
  EXPECT_EQ(asked, 0);
  film().state().setJobs({job("j1", "export", self, "running")});
  EXPECT_FALSE(app.mayCloseFilm(std::nullopt));
  EXPECT_EQ(asked, 1);
}

}  // namespace

}  // namespace korvessan::testing::quitguardtests
