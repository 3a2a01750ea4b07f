// The index job of a film's runtime: which record is live, a job's run from
// start to its final record, stopping it, its progress rows, and the
// per-take states, on real film databases.

#include "../runtime/FilmFixture.hpp"

#include "core/Ids.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/StoreSupport.hpp"
#include "tools/index/IndexJobs.hpp"

#include "support/PidsGroup.hpp"
#include "support/TestInChild.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace korvessan::testing {
namespace {

// Runs index jobs against a real film database and judges them by the job records they leave
// there. The job works beside the test, so a test reads a final record only after waitForIndex has
// returned. Automatic indexing is switched off at the start, so the records a test finds are those
// it wrote or asked for. Two things outlive a single test, the describer hook and the shared
// setting, and TearDown puts both back once the film's job has ended. Replacing that hook also
// lets a test hold a job at a known point.
class IndexJobsTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    SharedSettings::defaults()->set(SharedSettings::IndexKey::automatic, false);
    // The hook is shared by the whole process, so the copy kept here is what TearDown gives back
    // after a test has put its own describer in.
    chosen = IndexJobs::describing();
  }
  void TearDown() override {
    // The order matters: the job is told to stop, then waited for, and only then is the hook it
    // may be calling replaced and the film under it taken down.
    IndexJob::stopLooking(*runtime);
    IndexJob::waitForIndex(*runtime);
    IndexJobs::describing() = chosen;
    SharedSettings::defaults()->remove(SharedSettings::IndexKey::automatic);
    FilmFixture::TearDown();
  }

  // Writes a record that says "running" although no task stands behind it, so the owner's process
  // id alone sets one test record apart from another. The times lie ten seconds back and the
  // progress is 0.25, which lets a test tell a kept value from one written anew.
  JobRecord running(int32_t owner) {
    double now = store::now();
    JobRecord job(newID("job"), "index", 0, owner, "running", "Looking at footage", 0.25, std::nullopt, std::nullopt,
                  now - 10, now - 10, std::nullopt);
    store->jobs().saveJob(job);
    return job;
  }

  std::function<IndexDescribing()> chosen;
};

TEST_F(IndexJobsTest, ARecordOfThisProcessWithoutItsTaskIsStaleAndAnotherProcesssJobIsLive) {
  // The owner is this very process, yet it has no task for the film. Asking for the live job
  // therefore answers nothing and also rewrites the saved record as interrupted.
  JobRecord stale = running(static_cast<int32_t>(::getpid()));
  EXPECT_FALSE(IndexJob::liveIndexJob(*runtime));
  JobRecord after = store->jobs().job(stale.id);
  EXPECT_EQ(after.status, "interrupted");
  EXPECT_EQ(after.phase, "The index job stopped");
  EXPECT_EQ(after.progress, 0.25) << "the last saved progress stays";

  // A live job of another process is answered as it is, whatever is asked.
  JobRecord theirs = running(static_cast<int32_t>(::getppid()));
  // The parent's id belongs to another process that is still there, so its record counts as live.
  // The take named here isn't in the film, but the call answers the running job and doesn't refuse
  // it.
  JobRecord answered = IndexJob::startIndexJob(*runtime, std::vector<std::string>{"asset-x"}, true);
  EXPECT_EQ(answered, theirs);
  EXPECT_EQ(store->jobs().jobs().size(), 2u) << "no new record";
  EXPECT_FALSE(IndexJob::stopLooking(*runtime)) << "and no task of this process";
}

TEST_F(IndexJobsTest, AJobRunsToItsCompletedRecordAndLeavesTheTableEmpty) {
  // No take was added, so the job can complete without footage. What comes back is the record as
  // it stood at the start, with progress 0 and equal times; it doesn't follow the job, which is
  // why the end is read from the store below.
  JobRecord first = IndexJob::lookAtFootage(*runtime, std::nullopt, false);
  EXPECT_EQ(first.status, "running");
  EXPECT_EQ(first.phase, "Looking at footage");
  EXPECT_EQ(first.progress, 0.0);
  EXPECT_EQ(first.createdAt, first.updatedAt);
  // rfind with position 0 can match only at the very start, so this checks the id's prefix.
  EXPECT_EQ(first.id.rfind("job-", 0), 0u);
  IndexJob::waitForIndex(*runtime);

  JobRecord last = store->jobs().job(first.id);
  EXPECT_EQ(last.status, "completed");
  EXPECT_EQ(last.phase, "Completed");
  EXPECT_EQ(last.progress, 1.0);
  ASSERT_TRUE(last.result);
  EXPECT_TRUE(last.result->contains("takes")) << *last.result;
  EXPECT_EQ(IndexJobs::current(store->url().string()), std::nullopt);
  EXPECT_FALSE(IndexJobs::isEarly(first.id)) << "finished before or after it was registered, nothing is left";
  EXPECT_FALSE(IndexJob::stopLooking(*runtime));
}

TEST_F(IndexJobsTest, AStoppedJobEndsCancelledWithTheProgressItStartedWith) {
  addTake("A");
  std::promise<void> stopped;
  // A std::function must be copyable and a plain future isn't, so the describer captures a shared
  // one. While it waits on this, the job can't finish, and the checks on the live job below don't
  // race with its end.
  std::shared_future<void> go = stopped.get_future().share();
  IndexJobs::describing() = [go] {
    go.wait();
    return IndexDescribing{};
  };
  JobRecord first = IndexJob::startIndexJob(*runtime, std::nullopt, false);
  EXPECT_EQ(IndexJob::startIndexJob(*runtime, std::nullopt, true).id, first.id) << "one live job per film";
  EXPECT_EQ(IndexJob::liveIndexJob(*runtime)->id, first.id);
  EXPECT_EQ(IndexJob::indexStates(*runtime).at("asset-A"), IndexState::looking) << "while a job is live";
  EXPECT_TRUE(IndexJob::stopLooking(*runtime));
  // Released only after the stop was asked for, so the job finds itself stopped when the describer
  // returns. Without this line the wait below would never end, as the job would still be held in
  // the describer.
  stopped.set_value();
  IndexJob::waitForIndex(*runtime);

  JobRecord last = store->jobs().job(first.id);
  EXPECT_EQ(last.status, "cancelled");
  EXPECT_EQ(last.phase, "Cancelled");
  EXPECT_EQ(last.progress, 0.0);
  EXPECT_TRUE(last.error);
  EXPECT_FALSE(IndexJob::liveIndexJob(*runtime));
}

// Before the process ends every look is stopped and waited for; one started
// after that never gets as far as asking for a describer.
TEST_F(IndexJobsTest, TheEndOfTheProcessStopsEveryLookAndWaitsForIt) {
  addTake("A");
  std::atomic<int> asked = 0;
  // A promise can't be copied, so it is held through a shared pointer to fit in the std::function.
  auto inside = std::make_shared<std::promise<void>>();
  std::shared_future<void> in = inside->get_future().share();
  IndexJobs::describing() = [&asked, inside] {
    // Only the first call may set the promise; setting it a second time would throw
    // std::future_error.
    if (asked++ == 0) inside->set_value();
    // A vision check takes a while; the stop comes meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return IndexDescribing{};
  };
  JobRecord first = IndexJob::startIndexJob(*runtime, std::nullopt, false);
  // Waits until the job is inside the describer, so the stop meets a look that is truly under way
  // and not one that has yet to begin.
  in.wait();
  IndexJob::stopEveryLook();
  EXPECT_TRUE(IndexJobs::ending());
  EXPECT_EQ(IndexJobs::runningCount(), 0u) << "waited for, not left running";
  EXPECT_EQ(store->jobs().job(first.id).status, "cancelled");

  // A look asked for now still gets a record of its own, which ends cancelled. The count of
  // describer calls stays at 1, from the first look.
  JobRecord later = IndexJob::startIndexJob(*runtime, std::nullopt, false);
  IndexJob::waitForIndex(*runtime);
  EXPECT_EQ(store->jobs().job(later.id).status, "cancelled");
  EXPECT_EQ(asked.load(), 1) << "the later look asked for no describer";
}

TEST_F(IndexJobsTest, ProgressSavesANewPhaseAtOnceAndNothingOnceStopped) {
  JobRecord job = running(static_cast<int32_t>(::getpid()));
  JobProgress progress(job, store);
  struct Case {
    FootageIndexer::Progress report;
    std::string phase;
  };
  // A saved phase joins the name with its count, so 3 and 12 give "3 of 12", while a total of 0
  // leaves the count out. The text differs from one report to the next, even where only the count
  // under "Finding shots" is new, so each has to reach the store at once.
  for (const Case& c : std::vector<Case>{{{"Looking at footage", 3, 12, 0.25}, "Looking at footage · 3 of 12"},
                                         {{"Finding shots", 0, 0, 0.3}, "Finding shots"},
                                         {{"Finding shots", 1, 4, 0.4}, "Finding shots · 1 of 4"}}) {
    SCOPED_TRACE(c.phase);
    progress.report(c.report);
    JobRecord saved = store->jobs().job(job.id);
    EXPECT_EQ(saved.phase, c.phase);
    EXPECT_EQ(saved.progress, c.report.fraction);
  }
  progress.stop();
  progress.report({"Describing shots", 1, 1, 0.9});
  EXPECT_EQ(store->jobs().job(job.id).phase, "Finding shots · 1 of 4") << "a report after the end changes nothing";
}

TEST_F(IndexJobsTest, StatesFollowTheStoredRecordWhileTheFileIsUnchanged) {
  addTake("Done", false);
  addTake("Changed", false);
  addTake("Stuck", false);
  addTake("New", false);
  // The still is one of the film's assets but has no place in the expected map: states are given
  // for takes, not for images.
  store->update(store->revision(), "still", "still", "Imported a still", [&](Project& project) {
    MediaAsset still("asset-still", "still.png", (folder / "still.png").string(), MediaTime::fromSeconds(5), {}, {}, 10,
                     0, std::nullopt);
    still.isImage = true;
    project.assets.push_back(still);
  });
  Project project = store->read();
  // Saves a take's record with the asset's present fingerprint, unless the caller passes another
  // to stand for a file that has changed since.
  auto record = [&](const std::string& id, IndexState state, std::string fingerprint = {}) {
    const MediaAsset& asset = project.asset(id);
    store->index().saveTakeIndex(
        TakeIndex(id, state, fingerprint.empty() ? TakeIndex::fingerprintOf(asset) : fingerprint, 0));
  };
  record("asset-Done", IndexState::done);
  record("asset-Changed", IndexState::done, "elsewhere|1|2");
  record("asset-Stuck", IndexState::looking);
  // A stored "done" holds only while its fingerprint matches the file. A stored "looking" with no
  // live job behind it falls back to waiting, as does a take with no record at all.
  std::map<std::string, IndexState> states = IndexJob::indexStates(*runtime);
  EXPECT_EQ(states, (std::map<std::string, IndexState>{{"asset-Done", IndexState::done},
                                                       {"asset-Changed", IndexState::waiting},
                                                       {"asset-Stuck", IndexState::waiting},
                                                       {"asset-New", IndexState::waiting}}));
}

TEST_F(IndexJobsTest, TheAutomaticStartRespectsTheSettingAndTriesOnceInFiveSeconds) {
  addTake("A", false);
  IndexJob::autoIndexIfNeeded(*runtime);
  EXPECT_TRUE(store->jobs().jobs().empty()) << "the setting is off";
  std::string key = store->url().string();
  {
    // The table of attempts is shared, so it is read under its lock, and the braces release the
    // lock before the calls below. Asking is itself an attempt: the true answer here is what holds
    // off the automatic start that follows.
    std::lock_guard guard(IndexJobs::lock());
    EXPECT_TRUE(IndexJobs::mayAutoStart(key)) << "an attempt with the setting off is not counted";
  }
  SharedSettings::defaults()->set(SharedSettings::IndexKey::automatic, true);
  IndexJob::autoIndexIfNeeded(*runtime);
  EXPECT_TRUE(store->jobs().jobs().empty()) << "the attempt just made holds the next one off";
}

// A look no thread can be started for is refused as the shortage of threads,
// and its record ends failed with that code: never left running with nothing
// behind it, for another process to wait on. With threads again, a look runs.
TEST_F(IndexJobsTest, ALookNoThreadCanStartForEndsItsRecordAsTheShortage) {
  // The test runs twice. Without the variable it makes the control group and runs itself again in
  // a child; with it, this is the child, which does the work below. The limit binds a whole
  // process, so it is kept away from the one running the other tests.
  const char* group = std::getenv("KORVESSAN_TEST_LOOK_GROUP");
  if (!group) {
    PidsGroup held;
    ASSERT_FALSE(held.path().empty()) << "no pids control group can be made here";
    const ChildRun run = runTestInChild({{"KORVESSAN_TEST_LOOK_GROUP", held.path().string()}});
    EXPECT_TRUE(passedInChild(run)) << run.output << run.errors;
    return;
  }
  // Writing its id to cgroup.procs moves this process into the group. The stream is a temporary,
  // closed and flushed at the end of the statement, so the move is made before the limit is set.
  std::ofstream(std::filesystem::path(group) / "cgroup.procs") << ::getpid() << "\n";
  PidsGroup::holdHere(group);
  try {
    IndexJob::lookAtFootage(*runtime, std::nullopt, false);
    ADD_FAILURE() << "a look started with no thread to look on";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "threads_unavailable") << e.message();
  }
  // The limit is lifted before the checks, because the second look at the end needs a thread. That
  // look can start only because the failed record no longer counts as live.
  PidsGroup::liftHere(group);
  const std::vector<JobRecord> jobs = store->jobs().jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].status, "failed");
  EXPECT_EQ(jobs[0].errorCode, "threads_unavailable");
  EXPECT_FALSE(IndexJob::liveIndexJob(*runtime));
  JobRecord again = IndexJob::lookAtFootage(*runtime, std::nullopt, false);
  IndexJob::waitForIndex(*runtime);
  EXPECT_EQ(store->jobs().job(again.id).status, "completed");
}

}  // namespace
}  // namespace korvessan::testing
