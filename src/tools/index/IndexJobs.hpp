#pragma once

// Looking at footage as a durable job of kind "index": the record any process
// reads, the task that runs the indexer in the process that started it, the
// writer that turns the indexer's progress into job progress, and the
// process-wide table of which task belongs to which film.

#include "core/index/IndexState.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/index/FootageIndexer.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;
class ToolRuntime;

// Who describes the shots of a run, taken when the job task begins; a
// reason in `skipped` makes the run go on without descriptions.
struct IndexDescribing {
  std::shared_ptr<ShotDescriber> describer;
  std::optional<std::string> skipped;
  std::optional<SharedSettings::LookDetail> download;
};

// The running index tasks of this process, by film key (the film folder's
// path as text). One lock guards the three tables.
namespace IndexJobs {

struct Task {
  std::string id;
  std::stop_source stop;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

std::mutex& lock();
// Asks every task of this process to stop and waits for each, a minute at most.
void stopEvery();
// Asks every task to stop and returns at once; a task started later stops at once.
void askEvery();
// Whether `stopEvery` was called: the process is ending.
bool ending();
// The job id running for the film. Takes the lock.
std::optional<std::string> current(const std::string& film);
// The caller holds the lock.
void finished(const std::string& film, const std::string& id);
bool cancel(const std::string& film);
bool mayAutoStart(const std::string& film);
// Returns when the film's task has ended, at once when there is none. Takes the lock.
void wait(const std::string& film);

// What the tables hold, for the tests.
bool isEarly(const std::string& id);
size_t runningCount();

// The describer choice a job takes; replaceable so tests choose their own.
std::function<IndexDescribing()>& describing();

}  // namespace IndexJobs

// Turns the indexer's progress into the job's phase and progress, saving at
// once on a new phase and otherwise at most every half second.
class JobProgress {
public:
  JobProgress(JobRecord job, std::shared_ptr<ProjectStore> store) : job_(std::move(job)), store_(std::move(store)) {}

  void report(const FootageIndexer::Progress& progress);
  // No report after this writes the record again.
  void stop();

private:
  std::mutex lock_;
  JobRecord job_;
  std::shared_ptr<ProjectStore> store_;
  std::chrono::steady_clock::time_point lastSave_ = std::chrono::steady_clock::time_point::min();
  bool stopped_ = false;
};

// The index job of one film's runtime.
namespace IndexJob {

// The film's live index job, if any; a stale one of this process is marked
// interrupted ("The index job stopped").
std::optional<JobRecord> liveIndexJob(ToolRuntime& runtime);
// The live job, else a new one saved and started; its record as created.
JobRecord startIndexJob(ToolRuntime& runtime, const std::optional<std::vector<std::string>>& assetIDs, bool force);
// The same, as the application asks for it.
JobRecord lookAtFootage(ToolRuntime& runtime, const std::optional<std::vector<std::string>>& assetIDs, bool force);
// Starts the job when the setting allows, takes are pending and no attempt
// was made in the last 5 seconds. Never fails.
void autoIndexIfNeeded(ToolRuntime& runtime);
// The index state of every footage take (stills aside), by asset id.
std::map<std::string, IndexState> indexStates(ToolRuntime& runtime);
// Asks this process's job for the film to stop; whether there was one.
bool stopLooking(ToolRuntime& runtime);
// Waits for this process's job for the film to end.
void waitForIndex(ToolRuntime& runtime);
// Stops every look of this process and waits for them: called before the
// process ends, while what the looks use is still there.
void stopEveryLook();
// Asks every look of this process to stop, without waiting: the quit begins.
void askEveryLookToStop();

}  // namespace IndexJob
}  // namespace korvessan
