/*
 * Checks how the store saves and lists jobs, notices that a job's owner process is gone, and pages
 * the event log. The job tests save records through store->jobs() and read rows and events back,
 * so a save and its event are checked together. Reading can itself write: a running job whose
 * owner is gone becomes interrupted, which adds an event and logs a warning. The fixture collects
 * those warnings from the log's thread under a mutex. Forked children supply process ids whose
 * state the tests control.
 */
#include "core/store/JobStore.hpp"
#include "core/store/ProcessStart.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/KorvessanLog.hpp"

#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <mutex>
#include <set>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A process id that no process holds now: a child that has exited and been reaped.
int32_t deadPID() {
  pid_t child = fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test process.
  if (child == 0) _exit(0);
  // Until it is reaped, an exited child still holds its id.
  waitpid(child, nullptr, 0);
  return child;
}

class JobsStoreTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    KorvessanLog::setObserver(
        [this](KorvessanLog::Level level, const std::string& category, const std::string& message) {
          // Entries of other categories are dropped, so warningCount() counts job messages alone.
          if (category != "jobs") return;
          std::lock_guard lock(mutex);
          warnings.push_back({level, message});
        });
  }
  // The observer captures this fixture, so it is removed before the mutex and the list it writes
  // to are destroyed.
  void TearDown() override { KorvessanLog::setObserver({}); }

  // createdAt also serves as the update time, so a later change of updatedAt can be told from the
  // small numbers the tests pass.
  JobRecord job(const std::string& id, int32_t owner, double createdAt, std::string status = "running") {
    return JobRecord(id, "transcription", 3, owner, status, "Transcribing", 0.5, std::nullopt, std::nullopt, createdAt,
                     createdAt, "asset-1");
  }
  std::vector<std::string> ids(const std::vector<JobRecord>& list) {
    std::vector<std::string> out;
    for (auto& j : list) out.push_back(j.id);
    return out;
  }
  size_t warningCount() {
    // The log hands entries to the observer on its own thread.
    for (int i = 0; i < 200; ++i) {
      {
        // The lock ends with this block. Held through the sleep, it would keep the observer from
        // adding the entry being waited for.
        std::lock_guard lock(mutex);
        if (!warnings.empty()) break;
      }
      // 200 rounds of 5 ms give up after about one second, and the count is then 0.
      usleep(5000);
    }
    std::lock_guard lock(mutex);
    return warnings.size();
  }
  std::mutex mutex;
  std::vector<std::pair<KorvessanLog::Level, std::string>> warnings;
};

TEST_F(JobsStoreTest, SavingReplacesTheRowAndWritesOneEventEachTime) {
  auto j = job("job-1", getpid(), 10);
  store->jobs().saveJob(j);
  j.phase = "Almost";
  j.progress = 0.9;
  store->jobs().saveJob(j);
  EXPECT_EQ(count("jobs"), 1);
  auto events = store->events(0);
  // Two saves make three events because the fixture's film already starts with one.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].kind, "job.updated");
  EXPECT_EQ(events[2].revision, 3);
  EXPECT_EQ(events[2].summary, "Almost");
  EXPECT_EQ(store->jobs().job("job-1"), j);

  auto e = failure([&] { store->jobs().job("job-2"); });
  EXPECT_EQ(e.code(), "job_not_found");
  EXPECT_EQ(e.message(), "Job not found.");

  // A value that is not finite never reaches a payload.
  j.progress = std::nan("");
  EXPECT_EQ(failure([&] { store->jobs().saveJob(j); }).code(), "invalid_number");
  j.progress = 0.9;
  j.result = JSONValue{{"x", INFINITY}};
  EXPECT_EQ(failure([&] { store->jobs().saveJob(j); }).code(), "invalid_number");
  // The count is still 3, so neither refused save left an event behind.
  EXPECT_EQ(count("events"), 3);
  EXPECT_EQ(store->jobs().job("job-1").phase, "Almost");
}

TEST_F(JobsStoreTest, NewestFirstWithEqualTimesInRowOrder) {
  for (auto [id, t] :
       std::vector<std::pair<const char*, double>>{{"job-a", 5}, {"job-b", 9}, {"job-c", 5}, {"job-d", 1}})
    store->jobs().saveJob(job(id, getpid(), t));
  // Time 9 comes first and 1 last; job-a and job-c share 5 and keep the order in which they were
  // saved.
  EXPECT_EQ(ids(store->jobs().jobs()), (std::vector<std::string>{"job-b", "job-a", "job-c", "job-d"}));
}

TEST_F(JobsStoreTest, JobsOfGoneOwnersAreMarkedInterruptedOnce) {
  int32_t gone = deadPID();
  store->jobs().saveJob(job("job-own", getpid(), 1));
  store->jobs().saveJob(job("job-gone", gone, 2));
  // Owner id 0 names no process and is treated like an owner that has exited.
  store->jobs().saveJob(job("job-zero", 0, 3));
  store->jobs().saveJob(job("job-done", gone, 4, "completed"));
  store->jobs().saveJob(job("job-init", 1, 5));  // a living process (of any user) keeps its job
  // Taken after the five saves, so that whatever is added later comes from the listing.
  int64_t events = count("events");

  auto list = store->jobs().jobs();
  std::map<std::string, JobRecord> byID;
  for (auto& j : list) byID[j.id] = j;
  EXPECT_EQ(byID["job-own"].status, "running");
  EXPECT_EQ(byID["job-init"].status, "running");
  EXPECT_EQ(byID["job-done"].status, "completed");
  for (const char* id : {"job-gone", "job-zero"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(byID[id].status, "interrupted");
    EXPECT_EQ(byID[id].phase, "The process running this job exited");
    EXPECT_EQ(byID[id].error, std::nullopt);
    // The jobs were saved with times 2 and 3, so a value above 1000 shows that the interruption
    // set a new update time.
    EXPECT_GT(byID[id].updatedAt, 1000);
    EXPECT_EQ(store->jobs().job(id), byID[id]);  // stored as listed
  }
  EXPECT_EQ(count("events"), events + 2);
  // The count doubles as a cursor because event ids run from 1 without gaps here; this returns
  // just the events added by the listing.
  EXPECT_EQ(store->events(events).back().summary, "The process running this job exited");
  EXPECT_EQ(warningCount(), 2u);
  {
    std::lock_guard lock(mutex);
    std::set<std::string> texts;
    for (auto& [level, text] : warnings) {
      EXPECT_EQ(level, KorvessanLog::Level::warning);
      texts.insert(text);
    }
    EXPECT_TRUE(texts.count("The transcription job job-gone on asset-1 stopped: process " + std::to_string(gone) +
                            " exited before it finished"));
  }
  // Interrupted jobs are terminal and left alone afterwards.
  store->jobs().jobs();
  EXPECT_EQ(count("events"), events + 2);
}

// A job's owner id may be given to a new process once the owner has gone; the
// start of the process recorded with the job tells the two apart.
TEST_F(JobsStoreTest, AProcessThatReusedTheOwnersIdIsNotTheOwner) {
  pid_t child = fork();
  if (child == 0) {
    // The child stays alive and keeps its id until the test kills it, so a missing process can't
    // be the reason for the interruption below.
    pause();
    _exit(0);
  }
  store->jobs().saveJob(job("job-1", child, 1));
  EXPECT_EQ(store->jobs().job("job-1").status, "running");
  auto mark = ProcessStart::mark(child);
  ASSERT_TRUE(mark);
  // Make the stored start that of an earlier process with the same id.
  std::string earlier = mark->substr(0, mark->rfind(':')) + ":0";
  store->database().write([&](Database& db) {
    // The table holds just job-1, so neither statement needs a WHERE clause.
    auto payload = json::parse(db.fetchValue("SELECT payload FROM jobs")->bytes());
    EXPECT_EQ(payload["ownerStart"], *mark);
    payload["ownerStart"] = earlier;
    db.execute("UPDATE jobs SET payload = ?", {Blob{json::dump(payload)}});
  });
  EXPECT_EQ(store->jobs().job("job-1").status, "interrupted");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  // The first mark is the process seen now, the second the recorded one. A higher number or
  // another prefix means a later process; an equal, lower or unreadable mark does not, so doubt
  // leaves the job with its owner.
  EXPECT_FALSE(ProcessStart::isLaterProcess("boot:5", "boot:5"));
  EXPECT_FALSE(ProcessStart::isLaterProcess("boot:4", "boot:5"));
  EXPECT_TRUE(ProcessStart::isLaterProcess("boot:6", "boot:5"));
  EXPECT_TRUE(ProcessStart::isLaterProcess("other:1", "boot:5"));
  EXPECT_FALSE(ProcessStart::isLaterProcess("garbage", "boot:5"));
}

TEST_F(JobsStoreTest, EventsArePagedFiveHundredAtATime) {
  store->database().write([](Database& db) {
    db.execute("DELETE FROM events");
    // SQLite keeps the last AUTOINCREMENT id in this table. Without the delete, new ids would go
    // on from the old ones and the ids expected below would be off.
    db.execute("DELETE FROM sqlite_sequence WHERE name = 'events'");
  });
  EXPECT_EQ(store->eventCursor(), 0);
  EXPECT_TRUE(store->events(0).empty());
  store->database().write([](Database& db) {
    for (int i = 0; i < 1200; ++i) store::writeEvent(db, "job.updated", i, "e");
  });
  auto page = store->events(0);
  ASSERT_EQ(page.size(), 500u);
  EXPECT_EQ(page.front().id, 1);
  EXPECT_EQ(page.back().id, 500);
  // The cursor is exclusive: after 1000 come ids 1001 to 1200, which is 200 events.
  EXPECT_EQ(store->events(1000).size(), 200u);
  EXPECT_EQ(store->eventCursor(), 1200);
  EXPECT_TRUE(store->events(1200).empty());
  EXPECT_TRUE(store->events(5000).empty());
}

}  // namespace
