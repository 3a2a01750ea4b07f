/*
 * Runs background jobs through a real ToolRuntime over a film on disk and checks the record that
 * each way of ending leaves: completed, failed, cancelled or interrupted. A test starts work with
 * startJob, lets it return, throw or be cancelled, then reads the record back through the
 * korvessan_job tool; some also count the job.updated events. Work that must stay running loops on
 * the fixture's release flag, so the test decides when it ends. Records of other processes' jobs
 * are written straight into the store. The last test leaves jobs aside and checks how the server's
 * time limit treats a call that has begun to commit.
 */
#include "FilmFixture.hpp"

#include "core/db/DatabaseQueue.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/JobPhases.hpp"
#include "tools/server/KorvessanMCPServer.hpp"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace korvessan::testing {
namespace {

using namespace std::chrono_literals;

class JobsTest : public FilmFixture {
protected:
  // Asks the tool, not the store, so what comes back is what a caller would see. With a wait of 0
  // the record is answered as it stands, perhaps still running; a positive wait holds the call
  // while the job runs.
  JobRecord read(const std::string& id, double wait = 0) {
    return decode<JobRecord>(runtime->invoke("korvessan_job", JSONValue{{"jobID", id}, {"wait", wait}}).value);
  }
  // No cursor is passed, so this counts over the whole film: a test that starts several jobs gets
  // the sum for them all.
  int64_t jobEvents() {
    int64_t count = 0;
    for (const auto& event : runtime->invoke("korvessan_events", JSONValue::object()).value)
      if (event["kind"] == "job.updated") ++count;
    return count;
  }
  // A job whose work waits until it is let go (or cancelled).
  JobRecord heldJob(const std::string& kind = "export") {
    // The work reads the fixture's flag through this, so it has to end before the fixture does.
    // TearDown cancels what still runs and waits for it.
    return runtime->startJob(kind, 0, "Holding", std::nullopt, std::nullopt, [this](ToolRuntime::JobContext&) {
      while (!release.load()) {
        // Throws once the job is cancelled, which is the only way out of the loop while release
        // stays false.
        checkCancellation();
        std::this_thread::sleep_for(5ms);
      }
      return JSONValue("done");
    });
  }
  // Atomic because the test sets it while the job's thread reads it. One flag serves every held
  // job of a test, so it must be false again before another one is started.
  std::atomic<bool> release{false};
};

TEST_F(JobsTest, WorkThatReturnsCompletesTheRecord) {
  JobRecord first = runtime->startJob("export", 0, "Compiling pinned edit for h264", "asset-1", std::nullopt,
                                      [](ToolRuntime::JobContext&) {
                                        return JSONValue{{"path", "/x.mp4"}};
                                      });
  // startJob answers the record as it was at the start, so this holds even if the work has already
  // returned.
  EXPECT_EQ(first.status, "running");
  EXPECT_EQ(first.ownerPID, ::getpid());
  EXPECT_TRUE(first.id.starts_with("job-"));
  JobRecord last = read(first.id, 10);
  EXPECT_EQ(last.status, "completed");
  EXPECT_EQ(last.phase, "Completed");
  EXPECT_EQ(last.progress, 1.0);
  EXPECT_EQ(last.result, JSONValue({{"path", "/x.mp4"}}));
  EXPECT_EQ(last.assetID, std::optional<std::string>("asset-1"));
  // Both saves may fall on the same clock reading, so equal times pass.
  EXPECT_GE(last.updatedAt, first.updatedAt);
  ASSERT_TRUE(runtime->waitForJobs(5s));
  // One event for the start and one for the end, as the work reports nothing in between.
  EXPECT_EQ(jobEvents(), 2);
}

TEST_F(JobsTest, FailuresEndTheJobAndLogByKind) {
  struct Case {
    KorvessanError error;
    std::optional<std::string> asset;
    KorvessanLog::Level level;
    std::string line;
  };
  // no_speech is logged as info, with the asset named only when there is one. whisper_failed is
  // logged as an error and carries its own message after the colon.
  const Case cases[] = {
      {KorvessanError("no_speech", "No timed speech was recognized on this audio track."), "asset-7",
       KorvessanLog::Level::info, "The transcription job heard no speech on asset-7."},
      {KorvessanError("no_speech", "No timed speech was recognized on this audio track."), std::nullopt,
       KorvessanLog::Level::info, "The transcription job heard no speech."},
      {KorvessanError("whisper_failed", "Whisper stopped before finishing. boom"), "asset-8",
       KorvessanLog::Level::error, "The transcription job failed on asset-8: Whisper stopped before finishing. boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    {
      // The log observer takes the same mutex, possibly on a job's thread. Clearing before each
      // case keeps the count of one line per case true.
      std::lock_guard lock(logMutex);
      logged.clear();
    }
    JobRecord first = runtime->startJob("transcription", 0, "Preparing local speech model", c.asset, std::nullopt,
                                        [&](ToolRuntime::JobContext&) -> JSONValue { throw c.error; });
    // The read below doesn't wait, so without this it could find the record still running and the
    // log line not yet written.
    ASSERT_TRUE(runtime->waitForJobs(5s));
    JobRecord last = read(first.id);
    EXPECT_EQ(last.status, "failed");
    EXPECT_EQ(last.phase, "Failed");
    EXPECT_EQ(last.error, std::optional<std::string>(c.error.message()));
    EXPECT_EQ(last.errorCode, std::optional<std::string>(c.error.code()));
    auto lines = linesIn("jobs");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, c.level);
    EXPECT_EQ(lines[0].message, c.line);
  }
}

// Work stopped by the program's own ending isn't the take's failure: the
// job reads as interrupted, which the next open takes up again.
TEST_F(JobsTest, WorkStoppedByTheEndingIsInterrupted) {
  JobRecord first = runtime->startJob(
      "transcription", 0, "Transcribing with Whisper", "asset-9", std::nullopt,
      [&](ToolRuntime::JobContext&) -> JSONValue {
        // The code decides the outcome: whisper_failed, thrown the same way in the test above,
        // ends as "failed", while program_ending ends as "interrupted".
        throw KorvessanError("program_ending", "Korvessan was closing, so Whisper was stopped before it finished.");
      });
  ASSERT_TRUE(runtime->waitForJobs(5s));
  JobRecord last = read(first.id);
  EXPECT_EQ(last.status, "interrupted");
  EXPECT_TRUE(last.isTerminal());
  EXPECT_EQ(last.errorCode, std::optional<std::string>("program_ending"));
  // This passes with no lines at all; it asks only that none of them is an error.
  for (const auto& line : linesIn("jobs")) EXPECT_NE(line.level, KorvessanLog::Level::error) << line.message;
}

// Work whose own thread the system refuses (here for a stack no address
// space holds, as past a limit on the user's threads) ends the job as a
// thread shortage in the program's words, naming the job, and the runtime
// goes on.
TEST_F(JobsTest, WorkThatCantStartAThreadFailsAsAShortageNamingTheJob) {
  JobRecord first = runtime->startJob("export", 0, "Drawing", std::nullopt, std::nullopt, [](ToolRuntime::JobContext&) {
    pthread_attr_t usual, huge;
    pthread_getattr_default_np(&usual);
    pthread_attr_init(&huge);
    // 2^46 bytes is 64 TiB. The size goes into the default attributes because std::thread offers
    // no way to pass a stack size of its own.
    pthread_attr_setstacksize(&huge, size_t(1) << 46);
    // The default holds for the whole process, so until it is put back other threads started with
    // default attributes would be refused too. Both ways out, the throw and the return, restore
    // it.
    pthread_setattr_default_np(&huge);
    try {
      // Throws std::system_error when the thread can't be created. Were it created after all, the
      // job would return "drawn" and the check for "failed" would catch that.
      std::thread([] {}).join();
    } catch (...) {
      pthread_setattr_default_np(&usual);
      throw;
    }
    pthread_setattr_default_np(&usual);
    return JSONValue("drawn");
  });
  JobRecord last = read(first.id, 10);
  EXPECT_EQ(last.status, "failed");
  EXPECT_EQ(last.errorCode, std::optional<std::string>("threads_unavailable"));
  ASSERT_TRUE(last.error);
  // rfind from position 0 gives 0 only when the message starts with this text; what follows the
  // colon is left unchecked.
  EXPECT_EQ(last.error->rfind("Korvessan couldn’t start a thread for the export job: ", 0), 0u) << *last.error;
  ASSERT_TRUE(runtime->waitForJobs(5s));
  EXPECT_EQ(read(runtime
                     ->startJob("export", 0, "Again", std::nullopt, std::nullopt,
                                [](ToolRuntime::JobContext&) { return JSONValue("drawn"); })
                     .id,
                 10)
                .status,
            "completed");
}

TEST_F(JobsTest, CancellingOwnJobsOfEveryKind) {
  // The footage index keeps its task with the others, so cancel_job reaches it too.
  for (const std::string kind : {"export", "index"}) {
    SCOPED_TRACE(kind);
    JobRecord first = heldJob(kind);
    // The answer says only that the cancel was asked for. The work stops at its next
    // checkCancellation, so the record is then read with a wait.
    JSONValue answer = runtime->invoke("korvessan_cancel_job", JSONValue{{"jobID", first.id}}).value;
    EXPECT_EQ(answer, JSONValue({{"jobID", first.id}, {"cancellationRequested", true}}));
    JobRecord last = read(first.id, 10);
    EXPECT_EQ(last.status, "cancelled");
    EXPECT_EQ(last.phase, "Cancelled");
    EXPECT_FALSE(last.errorCode.has_value());
    // A finished job answers its record.
    EXPECT_EQ(decode<JobRecord>(runtime->invoke("korvessan_cancel_job", JSONValue{{"jobID", first.id}}).value), last);
  }
}

// A job whose record has ended while its work has yet to let go of its
// place among the running ones (the moment after it saved how it ended)
// answers a cancel with that record, as any finished job does.
TEST_F(JobsTest, AJobRecordedAsEndedAnswersACancelWithItsRecordWhileItsWorkLetsGo) {
  JobRecord held = heldJob();
  JobRecord ended = read(held.id);
  ended.status = "completed";
  ended.phase = "Completed";
  ended.progress = 1.0;
  // Writes the end by hand while the work still loops, which holds open a gap that otherwise lasts
  // only a moment.
  store->jobs().saveJob(ended);
  // Shows that the gap is there: the record has ended, yet the runtime still counts the work as
  // running.
  ASSERT_EQ(runtime->runningJobs(), 1u);
  EXPECT_EQ(decode<JobRecord>(runtime->invoke("korvessan_cancel_job", JSONValue{{"jobID", held.id}}).value).status,
            "completed");
  release = true;
  EXPECT_TRUE(runtime->waitForJobs(std::chrono::seconds(60)));
}

// A job cancelled while another program holds the film's write lock still
// records its end, once the lock is let go: the cancel stops the job's work
// and its waits, not the saving of how it ended.
TEST_F(JobsTest, ACancelledJobRecordsItsEndWhileAnotherProgramHoldsTheFilm) {
  JobRecord held = heldJob();
  std::atomic<bool> holding = false;
  std::thread other([&] {
    // A connection of its own to the same database file plays the part of the other program.
    DatabaseQueue connection((film / "project.sqlite").string());
    connection.write([&](Database&) {
      // Set from inside the write, so the cancel below comes once the lock is held. Cancelled any
      // earlier, the job might save its end with nothing in its way.
      holding = true;
      std::this_thread::sleep_for(1500ms);
    });
  });
  while (!holding) std::this_thread::yield();
  EXPECT_TRUE(runtime->cancelJob(held.id));
  EXPECT_TRUE(runtime->waitForJobs(std::chrono::seconds(60)));
  // The thread uses locals of this test by reference, and destroying a std::thread that was not
  // joined would end the whole program.
  other.join();
  EXPECT_EQ(read(held.id).status, "cancelled");
}

TEST_F(JobsTest, JobsOfOtherProcessesLiveAndGone) {
  double now = store::now();
  // A live process that is not this one: our parent.
  JobRecord alive("job-alive", "export", 0, static_cast<int32_t>(::getppid()), "running", "Working", std::nullopt,
                  std::nullopt, std::nullopt, now, now, std::nullopt);
  store->jobs().saveJob(alive);
  std::string message;
  // The owner is alive but is not this process, so the cancel is refused and the record must stay
  // as it was.
  EXPECT_EQ(failureOf(
                [&] {
                  runtime->invoke("korvessan_cancel_job", JSONValue{{"jobID", "job-alive"}});
                },
                &message),
            "job_owned_elsewhere");
  EXPECT_EQ(message, "Cancel this job in the app or MCP process that started it.");
  EXPECT_EQ(read("job-alive").status, "running");

  // The child exits at once and waitpid reaps it, so its PID belongs to no process when the record
  // is read. Left unreaped, it would stay as a zombie that still holds its PID.
  pid_t child = ::fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  JobRecord gone("job-gone", "export", 0, static_cast<int32_t>(child), "running", "Working", std::nullopt, std::nullopt,
                 std::nullopt, now, now, std::nullopt);
  store->jobs().saveJob(gone);
  JobRecord read1 = read("job-gone");
  EXPECT_EQ(read1.status, "interrupted");
  EXPECT_EQ(read1.phase, "The process running this job exited");
  // The record was saved as running; once read as interrupted, it must read the same again.
  EXPECT_EQ(read("job-gone").status, "interrupted");

  EXPECT_EQ(failureOf(
                [&] {
                  runtime->invoke("korvessan_job", JSONValue{{"jobID", "job-none"}});
                },
                &message),
            "job_not_found");
  EXPECT_EQ(message, "Job not found.");
  // The two records saved above and no third: asking for job-none left nothing behind.
  EXPECT_EQ(runtime->invoke("korvessan_jobs", JSONValue::object()).value.size(), 2u);
}

TEST_F(JobsTest, WaitingReadsAndItsBounds) {
  JobRecord first = heldJob();
  // "wait" of 0 or below answers at once.
  for (const JSONValue& wait : {JSONValue(0), JSONValue(-5)}) {
    auto start = std::chrono::steady_clock::now();
    JSONValue answer = runtime->invoke("korvessan_job", JSONValue{{"jobID", first.id}, {"wait", wait}}).value;
    EXPECT_EQ(answer["status"], "running");
    // The job is still held, so a call that waited for its end would not be back by now.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
  // Lets the job go while the read below is waiting, so the end has to be noticed during the wait.
  std::thread letGo([this] {
    std::this_thread::sleep_for(300ms);
    release = true;
  });
  EXPECT_EQ(read(first.id, 30).status, "completed");
  letGo.join();

  // A waiting call ends when it is cancelled.
  release = false;
  // release is false again by now; otherwise this job would return at once and there would be
  // nothing to wait for.
  JobRecord second = heldJob();
  std::stop_source stop;
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  {
    // Gives the calls made in this scope the stop token, so the long wait below ends when the
    // canceller asks, about 200 ms in.
    CallScope scope(CallContext{std::nullopt, false, stop.get_token(), nullptr});
    EXPECT_THROW(runtime->invoke("korvessan_job", JSONValue{{"jobID", second.id}, {"wait", 60}}), CancellationError);
  }
  canceller.join();
  // Only the waiting call was stopped. The job runs on until TearDown cancels it.
  EXPECT_EQ(read(second.id).status, "running");
}

TEST_F(JobsTest, WaitForJobEndsWithTheJob) {
  JobRecord done = runtime->startJob("preview", 0, "Compiling pinned edit for h264", std::nullopt, std::nullopt,
                                     [](ToolRuntime::JobContext&) {
                                       // Long enough that waitForJob is normally called while the
                                       // job still runs.
                                       std::this_thread::sleep_for(400ms);
                                       return JSONValue(1);
                                     });
  EXPECT_EQ(runtime->waitForJob(done.id).status, "completed");

  JobRecord failing = runtime->startJob("export", 0, "Compiling", std::nullopt, std::nullopt,
                                        [](ToolRuntime::JobContext&) -> JSONValue {
                                          throw KorvessanError("destination_exists", "Choose a new output path.");
                                        });
  std::string message;
  // The code becomes job_failed in place of the work's own destination_exists, while the work's
  // message is passed on unchanged.
  EXPECT_EQ(failureOf([&] { runtime->waitForJob(failing.id); }, &message), "job_failed");
  EXPECT_EQ(message, "Choose a new output path.");

  JobRecord held = heldJob();
  runtime->cancelAll();
  EXPECT_EQ(failureOf([&] { runtime->waitForJob(held.id); }, &message), "job_cancelled");
  EXPECT_EQ(failureOf([&] { runtime->waitForJob("job-missing"); }), "job_not_found");
}

TEST_F(JobsTest, PhasesSaveOnlyChanges) {
  std::atomic<bool> reported{false};
  JobRecord first = runtime->startJob("export", 0, "Writing the timeline", std::nullopt, std::nullopt,
                                      [&](ToolRuntime::JobContext& job) {
                                        job.phases.say("Writing the sound: Dialogue");
                                        // The same phase again saves nothing; if it did, the count
                                        // of events below would be 4 and not 3.
                                        job.phases.say("Writing the sound: Dialogue");
                                        job.phases.progress(0.5);
                                        // Set after the reports, so the test reads the record only
                                        // once all of them have been made.
                                        reported = true;
                                        while (!release.load()) {
                                          checkCancellation();
                                          std::this_thread::sleep_for(5ms);
                                        }
                                        return JSONValue::object();
                                      });
  while (!reported.load()) std::this_thread::sleep_for(5ms);
  JobRecord middle = read(first.id);
  EXPECT_EQ(middle.phase, "Writing the sound: Dialogue");
  EXPECT_EQ(middle.progress, 0.5);
  EXPECT_EQ(jobEvents(), 3);  // start, one phase, one progress
  release = true;
  ASSERT_TRUE(runtime->waitForJobs(5s));
  EXPECT_EQ(jobEvents(), 4);
}

TEST_F(JobsTest, EventsPageByCursor) {
  for (int i = 0; i < 3; ++i)
    runtime->startJob("export", 0, "Phase " + std::to_string(i), std::nullopt, std::nullopt,
                      [](ToolRuntime::JobContext&) { return JSONValue(); });
  ASSERT_TRUE(runtime->waitForJobs(5s));
  JSONValue all = runtime->invoke("korvessan_events", JSONValue::object()).value;
  ASSERT_TRUE(all.is_array());
  ASSERT_GE(all.size(), 7u);  // the film's creation and two per job
  int64_t newest = all.back()["id"].get<int64_t>();
  // The cursor leaves out its own event: only later ones are answered, so the newest id gives an
  // empty list.
  EXPECT_EQ(runtime->invoke("korvessan_events", JSONValue{{"since", newest}}).value, JSONValue::array());
  // If the newest id is 7, since 5 answers events 6 and 7, oldest first, which makes tail[0] event
  // 6.
  JSONValue tail = runtime->invoke("korvessan_events", JSONValue{{"since", newest - 2}}).value;
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0]["id"], newest - 1);
  for (const char* key : {"id", "kind", "revision", "summary", "createdAt"}) EXPECT_TRUE(tail[0].contains(key)) << key;
}

// The commit mend: a call that has begun writing is never given up at the time
// limit; one that has not is stopped and answered "tool_stuck".
TEST(CommitUnderLimit, CommittingCallIsAwaitedOthersAreStopped) {
  // The limit is static and so shared by the whole test program; it is put back on the last line.
  double savedLimit = KorvessanMCPServer::callLimit;
  KorvessanMCPServer::callLimit = 0.2;
  ToolResponse landed = KorvessanMCPServer::limited("korvessan_restore", [] {
    // Has to come before the limit runs out: from here on the call is awaited however long it
    // takes.
    ToolRuntime::beginCommit();
    std::this_thread::sleep_for(600ms);  // the commit outlives the limit
    return ToolResponse{JSONValue{{"editRevision", 4}}, {}, {}};
  });
  EXPECT_EQ(landed.value, JSONValue({{"editRevision", 4}}));

  std::string stuck;
  try {
    KorvessanMCPServer::limited("korvessan_frame", [] {
      for (;;) {
        // This call never begins a commit, so it may be stopped, and this check is where the stop
        // reaches it.
        checkCancellation();
        std::this_thread::sleep_for(10ms);
      }
      return ToolResponse{};
    });
  } catch (const KorvessanError& e) {
    stuck = e.code();
  }
  EXPECT_EQ(stuck, "tool_stuck");
  KorvessanMCPServer::callLimit = savedLimit;
}

}  // namespace
}  // namespace korvessan::testing
