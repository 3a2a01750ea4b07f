/*
 * Runs the look at a film's footage on a detached thread, one job per film, and keeps two accounts
 * of it in step: the job record in the store, which other processes can read, and the process-wide
 * tables of running tasks. startIndexJob saves a record, starts runTask and registers the task;
 * runTask saves the final record, leaves the tables and then wakes whoever waits. The table lock
 * isn't recursive, so finished, cancel and mayAutoStart expect it held, while current, wait,
 * ending and liveIndexJob must be called without it. Stopping is a request through the task's stop
 * token, never a kill.
 */
#include "tools/index/IndexJobs.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/model/Project.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/Shortage.hpp"
#include "media/index/DescriberChoice.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <system_error>
#include <thread>

namespace korvessan {

namespace IndexJobs {
namespace {

// Declared ahead because the destructor of Tables calls stopEvery, whose body in turn needs the
// whole struct.
struct Tables;
void stopEvery(Tables& t, std::chrono::seconds limit);
std::vector<std::shared_ptr<Task>> askEvery(Tables& t);

struct Tables {
  std::mutex lock;
  // Film key to the task looking at it, so a film has one entry at most. An entry stays until the
  // task itself calls finished, also after a cancel.
  std::map<std::string, std::shared_ptr<Task>> running;
  // When each film last got permission to start by itself; mayAutoStart reads and writes it.
  std::map<std::string, std::chrono::steady_clock::time_point> attempts;
  // Ids of tasks that finished before startIndexJob got round to registering them. registerTask
  // takes the id out again instead of listing a task that is already over.
  std::set<std::string> early;
  // Set once every task was asked to stop: a task starting after that stops at once.
  bool ending = false;

  // A task still running when the process ends is asked to stop and given
  // a little while, so it doesn't write into a store being torn down.
  ~Tables() { stopEvery(*this, std::chrono::seconds(10)); }
};

// The flag is set and the tasks are collected under one lock. A task being registered meanwhile is
// therefore either in this list or sees ending in registerTask; it can't slip between the two.
std::vector<std::shared_ptr<Task>> askEvery(Tables& t) {
  std::vector<std::shared_ptr<Task>> left;
  std::lock_guard guard(t.lock);
  t.ending = true;
  for (auto& [film, task] : t.running) {
    task->stop.request_stop();
    left.push_back(task);
  }
  return left;
}

// Waits on copies of the task pointers with the table lock released. A task needs that lock in
// finished before it sets done, so holding it here would make each wait run into its limit. The
// limit counts for each task in turn: with 10 seconds and two tasks that don't end, this takes
// about 20.
void stopEvery(Tables& t, std::chrono::seconds limit) {
  std::vector<std::shared_ptr<Task>> left = askEvery(t);
  for (auto& task : left) {
    std::unique_lock waiting(task->mutex);
    task->ended.wait_for(waiting, limit, [&] { return task->done; });
  }
}

// Built on first use and destroyed at normal process exit, which is when the destructor of Tables
// does its waiting.
Tables& tables() {
  static Tables t;
  return t;
}

}  // namespace

void stopEvery() {
  stopEvery(tables(), std::chrono::seconds(60));
}

void askEvery() {
  askEvery(tables());
}

std::mutex& lock() {
  return tables().lock;
}

bool ending() {
  std::lock_guard guard(lock());
  return tables().ending;
}

std::optional<std::string> current(const std::string& film) {
  std::lock_guard guard(lock());
  auto found = tables().running.find(film);
  if (found == tables().running.end()) return std::nullopt;
  return found->second->id;
}

// Called by the task at its end. The id is compared as well as the film, so a task that ends can't
// remove another task's entry; when its own entry isn't there yet, the id goes to early for
// registerTask to find.
void finished(const std::string& film, const std::string& id) {
  auto& t = tables();
  auto found = t.running.find(film);
  if (found != t.running.end() && found->second->id == id)
    t.running.erase(found);
  else
    t.early.insert(id);
}

// True means a running task was asked, not that it has ended. The entry is left in place, so
// current still names the job until its thread is done.
bool cancel(const std::string& film) {
  auto& t = tables();
  auto found = t.running.find(film);
  if (found == t.running.end()) return false;
  found->second->stop.request_stop();
  return true;
}

// Permission and note are one step, so of two callers at the same moment only one gets through. A
// refusal doesn't move the time: after a call at 0 s, one at 3 s is refused and one at 6 s passes,
// being 6 seconds from the first.
bool mayAutoStart(const std::string& film) {
  auto now = std::chrono::steady_clock::now();
  auto& attempts = tables().attempts;
  auto last = attempts.find(film);
  if (last != attempts.end() && now - last->second < std::chrono::seconds(5)) return false;
  attempts[film] = now;
  return true;
}

// Copies the pointer and lets go of the table lock before waiting, since the task needs that lock
// to finish. The copy also keeps the mutex and condition alive after the task has left the table.
void wait(const std::string& film) {
  std::shared_ptr<Task> task;
  {
    std::lock_guard guard(lock());
    auto found = tables().running.find(film);
    if (found == tables().running.end()) return;
    task = found->second;
  }
  std::unique_lock waiting(task->mutex);
  task->ended.wait(waiting, [&] { return task->done; });
}

bool isEarly(const std::string& id) {
  std::lock_guard guard(lock());
  return tables().early.count(id) > 0;
}

size_t runningCount() {
  std::lock_guard guard(lock());
  return tables().running.size();
}

// Returns the function itself by reference, so assigning to the result replaces the choice for
// later calls. The choice is made afresh on each call, not when the function is set up.
std::function<IndexDescribing()>& describing() {
  static std::function<IndexDescribing()> choose = [] {
    FootageIndexer::DescriberChoice choice = FootageIndexer::chosenDescriber();
    return IndexDescribing{choice.describer, choice.skipped, choice.download};
  };
  return choose;
}

// Registers a started task unless it already finished.
void registerTask(const std::string& film, const std::shared_ptr<Task>& task) {
  std::lock_guard guard(lock());
  auto& t = tables();
  if (t.ending) task->stop.request_stop();
  if (t.early.erase(task->id) > 0) return;
  t.running[film] = task;
}

}  // namespace IndexJobs

// The copy of the record is brought up to date on each report, but written less often: a report
// 300 ms after the last save with the same phase stays in memory, and a new phase is written at
// once. The save happens under the lock, which is what makes stop reliable.
void JobProgress::report(const FootageIndexer::Progress& progress) {
  std::lock_guard guard(lock_);
  if (stopped_) return;
  std::string phase = progress.phase();
  bool changed = phase != job_.phase;
  job_.phase = phase;
  job_.progress = progress.fraction;
  job_.updatedAt = store::now();
  auto now = std::chrono::steady_clock::now();
  if (!changed && !(now - lastSave_ > std::chrono::milliseconds(500))) return;
  // Noted before the save is tried, so a save that fails isn't repeated at each report but waits
  // its half second too.
  lastSave_ = now;
  try {
    store_->jobs().saveJob(job_);
  } catch (...) {
    // A lost progress row is no failure of the job; the next one catches up.
  }
}

// Taking the lock waits out a save in progress. Once this returns, the final record can be written
// without an older "running" one landing on top of it.
void JobProgress::stop() {
  std::lock_guard guard(lock_);
  stopped_ = true;
}

namespace IndexJob {
namespace {

std::string filmKey(ToolRuntime& runtime) {
  return runtime.store().url().string();
}

// What stopped the look, in the program's words: a thread the system
// refused is a shortage named as such, not its bare sentence.
KorvessanError describe(const std::exception& error) {
  // The program's own errors pass through with their code and message. Of the rest, only a
  // system_error that means no thread could be had is renamed; others become operation_failed with
  // their own text.
  if (auto* own = dynamic_cast<const KorvessanError*>(&error)) return *own;
  if (auto* system = dynamic_cast<const std::system_error*>(&error); system && Shortage::isNoThread(*system))
    return Shortage::ofThreadsFor("looking at the footage", system->code());
  return KorvessanError("operation_failed", error.what());
}

void runTask(std::shared_ptr<IndexJobs::Task> task, JobRecord record, std::filesystem::path cache, bool force,
             std::shared_ptr<ProjectStore> store, std::optional<std::vector<std::string>> assetIDs,
             std::shared_ptr<JobProgress> progress, std::string film) {
  // Background priority: looking at footage yields to the editor and the application.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
  JobRecord last = record;
  std::stop_token stop = task->stop.get_token();
  try {
    // Choosing the describer asks the vision helper, which takes a while.
    if (stop.stop_requested()) throw KorvessanError("cancelled", "Looking at footage was cancelled.");
    IndexDescribing choice = IndexJobs::describing()();
    FootageIndexer::Options options;
    options.cacheDirectory = cache;
    options.force = force;
    options.describer = choice.describer;
    options.describeSkipped = choice.skipped;
    options.download = choice.download;
    JSONValue result = FootageIndexer::run(
        *store, assetIDs, options, [&](const FootageIndexer::Progress& p) { progress->report(p); }, stop);
    // A cancel that came while the indexer finished still cancels.
    if (stop.stop_requested()) throw KorvessanError("cancelled", "Looking at footage was cancelled.");
    last.status = "completed";
    last.phase = "Completed";
    last.progress = 1;
    last.result = std::move(result);
  } catch (const std::exception& error) {
    auto* own = dynamic_cast<const KorvessanError*>(&error);
    // Once a stop was requested, whatever error comes out counts as a cancel: a read that fails
    // because the work was broken off is recorded as "cancelled", not "failed".
    bool cancelled = stop.stop_requested() || (own && own->code() == "cancelled");
    last.status = cancelled ? "cancelled" : "failed";
    last.phase = cancelled ? "Cancelled" : "Failed";
    const KorvessanError why = describe(error);
    last.error = why.message();
    // A shortage carries its code, so a caller knows to start the look again.
    if (!cancelled && Shortage::is(why)) last.errorCode = why.code();
  }
  last.updatedAt = store::now();
  // Must come before the final save, or a late progress report could turn the finished record back
  // into a running one.
  progress->stop();
  try {
    store->jobs().saveJob(last);
  } catch (...) {
    // The record stays as last saved; the table below is still put right.
  }
  {
    // The task leaves the table only after its final record was saved. The other way round,
    // liveIndexJob could find an unfinished record of this process with no task behind it and mark
    // it interrupted.
    std::lock_guard guard(IndexJobs::lock());
    IndexJobs::finished(film, last.id);
  }
  {
    // Set last, so whoever wakes from wait or stopEvery finds the save already tried and the table
    // already updated. The change is made under the mutex the waiters hold while testing done, so
    // the wake-up can't be missed.
    std::lock_guard guard(task->mutex);
    task->done = true;
  }
  task->ended.notify_all();
}

}  // namespace

// Terminal records and other kinds are passed over. An unfinished record of another process is
// taken at its word, since this process's table can't speak for it. For one of this process the
// table decides: if it doesn't name that id, the record is closed as interrupted and the film
// counts as having no live job.
std::optional<JobRecord> liveIndexJob(ToolRuntime& runtime) {
  ProjectStore& store = runtime.store();
  for (const JobRecord& job : store.jobs().jobs()) {
    if (job.kind != "index" || job.isTerminal()) continue;
    if (job.ownerPID != static_cast<int32_t>(::getpid())) return job;
    if (IndexJobs::current(filmKey(runtime)) == job.id) return job;
    store.jobs().saveJob(job.interrupted(store::now(), JobRecord::indexStoppedPhase));
    return std::nullopt;
  }
  return std::nullopt;
}

JobRecord startIndexJob(ToolRuntime& runtime, const std::optional<std::vector<std::string>>& assetIDs, bool force) {
  // A job already under way is returned as it is, so the assetIDs and force of this call have no
  // effect on it.
  if (auto live = liveIndexJob(runtime)) return *live;
  std::string film = filmKey(runtime);
  double now = store::now();
  ProjectStore& store = runtime.store();
  JobRecord record(newID("job"), "index", store.revision(), static_cast<int32_t>(::getpid()), "running",
                   "Looking at footage", 0.0, std::nullopt, std::nullopt, now, now, std::nullopt);
  // Saved before the thread exists, so the row is there before the thread can report progress or
  // save an ending.
  store.jobs().saveJob(record);
  auto progress = std::make_shared<JobProgress>(record, runtime.sharedStore());
  auto task = std::make_shared<IndexJobs::Task>();
  task->id = record.id;
  // Gives a task created while the process is ending its stop before the thread runs, so its first
  // check ends it as cancelled. registerTask looks again, for an ending that begins in between.
  if (IndexJobs::ending()) task->stop.request_stop();
  try {
    // The thread gets its own copies of the arguments and shares ownership of the store, so
    // nothing depends on this call's locals. As it is detached, the task's done flag and condition
    // are the way to wait for it.
    std::thread(runTask, task, record, runtime.usableCache(), force, runtime.sharedStore(), assetIDs, progress, film)
        .detach();
  } catch (const std::system_error& e) {
    // With no thread to look on the record ends here, as the look would have
    // ended: left "running", another process would wait on it for nothing.
    const KorvessanError why = describe(e);
    progress->stop();
    record.status = "failed";
    record.phase = "Failed";
    record.error = why.message();
    if (Shortage::is(why)) record.errorCode = why.code();
    record.updatedAt = store::now();
    store.jobs().saveJob(record);
    throw why;
  }
  // Comes after the start because a thread that couldn't be had must leave no entry; a look that
  // is over before this line is caught by the early set.
  IndexJobs::registerTask(film, task);
  return record;
}

JobRecord lookAtFootage(ToolRuntime& runtime, const std::optional<std::vector<std::string>>& assetIDs, bool force) {
  return startIndexJob(runtime, assetIDs, force);
}

void autoIndexIfNeeded(ToolRuntime& runtime) {
  try {
    if (!SharedSettings::lookAutomatically()) return;
    {
      // The lock is held for this block only: liveIndexJob below takes it again through current
      // and would deadlock. The attempt is noted before the checks that follow, so a film with
      // nothing pending isn't examined again on each reading call.
      std::lock_guard guard(IndexJobs::lock());
      if (!IndexJobs::mayAutoStart(filmKey(runtime))) return;
    }
    if (liveIndexJob(runtime)) return;
    if (FootageIndexer::pending(runtime.store(), std::nullopt, false, std::nullopt).empty()) return;
    startIndexJob(runtime, std::nullopt, false);
  } catch (...) {
    // Starting by itself is a courtesy to the reading tools: they go on either way.
  }
}

// A stored state counts only while the take's fingerprint still matches; otherwise the take is
// looking when a job is live and waiting when none is. A stored "looking" is treated the same way:
// left behind by a job that broke off, it reads as waiting until a job runs again.
std::map<std::string, IndexState> indexStates(ToolRuntime& runtime) {
  ProjectStore& store = runtime.store();
  std::map<std::string, TakeIndex> records = store.index().indexTakes();
  bool live = liveIndexJob(runtime).has_value();
  Project film = store.read(std::nullopt);
  IndexState unknown = live ? IndexState::looking : IndexState::waiting;
  std::map<std::string, IndexState> states;
  for (const MediaAsset& asset : film.footage(store.url())) {
    if (asset.isImage) continue;
    auto record = records.find(asset.id);
    IndexState state = unknown;
    if (record != records.end() && record->second.fingerprint == TakeIndex::fingerprintOf(asset))
      state = record->second.state == IndexState::looking ? unknown : record->second.state;
    states[asset.id] = state;
  }
  return states;
}

bool stopLooking(ToolRuntime& runtime) {
  std::lock_guard guard(IndexJobs::lock());
  return IndexJobs::cancel(filmKey(runtime));
}

void waitForIndex(ToolRuntime& runtime) {
  IndexJobs::wait(filmKey(runtime));
}

void stopEveryLook() {
  IndexJobs::stopEvery();
}

void askEveryLookToStop() {
  IndexJobs::askEvery();
}

}  // namespace IndexJob
}  // namespace korvessan
