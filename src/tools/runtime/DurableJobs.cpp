// Durable jobs: a record in the film's jobs table that every process sees, and
// in the process that started it a thread that runs the work and writes its
// end. Only this process can stop the work; a reader in another process
// takes a job whose owner has gone for "interrupted" (the store's rule).

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/ProcessEnding.hpp"
#include "core/support/Shortage.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/CancellableSleep.hpp"
#include "tools/runtime/JobPhases.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

namespace korvessan {

struct ToolRuntime::JobTask {
  std::stop_source stop;
};

namespace {

constexpr const char* cancelledDescription = "The job was cancelled.";

std::string onAsset(const JobRecord& job) {
  return job.assetID ? " on " + *job.assetID : std::string();
}

// The record as the work left it, made terminal.
JobRecord ended(JobRecord record, std::optional<JSONValue> result, std::exception_ptr error, bool cancelled) {
  if (!error) {
    record.result = std::move(result);
    if (cancelled) {
      record.status = "cancelled";
      record.phase = "Cancelled";
      record.error = cancelledDescription;
      record.errorCode.reset();
    } else {
      record.status = "completed";
      record.phase = "Completed";
      record.progress = 1.0;
    }
    return record;
  }
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    cancelled = true;
    record.error = cancelledDescription;
  } catch (const KorvessanError& e) {
    record.error = e.message();
    record.errorCode = e.code();
    // Work stopped by the program's own ending is taken up again at the next open, as a job whose owner has gone.
    if (e.code() == ProcessEnding::refusedCode) {
      record.status = "interrupted";
      record.phase = std::string(JobRecord::exitedPhase);
      return record;
    }
  } catch (const std::system_error& e) {
    if (Shortage::isNoThread(e)) {
      // A thread the work started on its way, named after the job it was for.
      const KorvessanError shortage = Shortage::ofThreadsFor("the " + record.kind + " job", e.code());
      record.error = shortage.message();
      record.errorCode = shortage.code();
    } else {
      record.error = e.what();
    }
  } catch (const std::exception& e) {
    record.error = e.what();
  } catch (...) {
    record.error = "The job stopped with an unknown error.";
  }
  if (cancelled) {
    record.status = "cancelled";
    record.phase = "Cancelled";
  } else {
    record.status = "failed";
    record.phase = "Failed";
  }
  return record;
}

// The job's end saved into the film opened again, when its store was closed
// by a harm to the film's files (a log deleted under an export): the film's
// record must not stay "running" with no work behind it. Opened for this
// one write and closed after.
void saveOnTheFilmOpenedAgain(const std::filesystem::path& film, const JobRecord& last) {
  try {
    ProjectStore again(film);
    again.jobs().saveJob(last);
  } catch (const std::exception& e) {
    KorvessanLog::warning(fmt::format("The end of the {} job couldn’t be saved: {}", last.kind, e.what()), "jobs");
  }
}

void logEnd(const JobRecord& job) {
  if (job.errorCode == std::optional<std::string>("no_speech")) {
    KorvessanLog::info(fmt::format("The {} job heard no speech{}.", job.kind, onAsset(job)), "jobs");
  } else if (job.status == "failed") {
    KorvessanLog::error(fmt::format("The {} job failed{}: {}", job.kind, onAsset(job), job.error.value_or("")), "jobs");
  } else if (job.status == "interrupted") {
    KorvessanLog::info(
        fmt::format("The {} job{} was stopped by the ending and is taken up at the next open.", job.kind, onAsset(job)),
        "jobs");
  }
}

}  // namespace

// --- Phases ------------------------------------------------------------------------

void JobPhases::say(const std::string& phase) {
  std::lock_guard lock(mutex_);
  if (job_.phase == phase) return;
  job_.phase = phase;
  save();
}

void JobPhases::progress(double value) {
  if (!std::isfinite(value)) return;
  value = std::clamp(value, 0.0, 1.0);
  std::lock_guard lock(mutex_);
  if (job_.progress == value) return;
  job_.progress = value;
  save();
}

void JobPhases::report(const std::string& phase, std::optional<double> value) {
  if (value && !std::isfinite(*value)) value.reset();
  if (value) value = std::clamp(*value, 0.0, 1.0);
  std::lock_guard lock(mutex_);
  if (job_.phase == phase && job_.progress == value) return;
  job_.phase = phase;
  job_.progress = value;
  save();
}

JobRecord JobPhases::record() {
  std::lock_guard lock(mutex_);
  return job_;
}

void JobPhases::save() {
  job_.updatedAt = store::now();
  try {
    store_->jobs().saveJob(job_);
  } catch (...) {
    // The next change tries again.
  }
}

// --- Starting and ending -------------------------------------------------------------

JobRecord ToolRuntime::startJob(const std::string& kind, int64_t revision, const std::string& phase,
                                std::optional<std::string> assetID, std::optional<double> progress,
                                JobOperation operation) {
  double now = store::now();
  JobRecord first(newID("job"), kind, revision, static_cast<int32_t>(::getpid()), "running", phase, progress,
                  std::nullopt, std::nullopt, now, now, std::move(assetID));
  store_->jobs().saveJob(first);

  auto task = std::make_shared<JobTask>();
  {
    std::lock_guard lock(mutex_);
    tasks_[first.id] = task;
  }
  // The work sees the caller's job and script flag, but stops only for its
  // own cancellation: a job outlives the call that started it.
  CallContext context = CallContext::current();
  context.stop = task->stop.get_token();
  context.commit.reset();
  std::shared_ptr<ToolRuntime> self = shared_from_this();
  std::thread worker;
  try {
    worker = std::thread([self, task, first, context, operation = std::move(operation)] {
      CallScope scope(context);
      JobPhases phases(first, self->store_);
      JobContext job{first, phases};
      std::optional<JSONValue> result;
      std::exception_ptr error;
      try {
        result = operation(job);
      } catch (...) {
        error = std::current_exception();
      }
      JobRecord last = ended(phases.record(), std::move(result), error, task->stop.stop_requested());
      // Stopped because its film's files were harmed under it (the film is
      // opened again, and this runtime's jobs cancelled): failed, with the
      // film's own refusal, not cancelled by anyone.
      if (last.status != "completed" && self->store_->isGone()) {
        std::exception_ptr gone;
        try {
          self->store_->revision();
        } catch (...) {
          gone = std::current_exception();
        }
        if (gone) last = ended(phases.record(), std::nullopt, gone, false);
      }
      logEnd(last);
      last.updatedAt = store::now();
      // How the job ended is saved whatever stopped it: its cancel gives up
      // its work's waits on another program, not this one.
      const std::stop_token never;
      const DatabaseQueue::GivesUpWhen savedAfterAnyCancel(never);
      try {
        self->store_->jobs().saveJob(last);
      } catch (const KorvessanError& e) {
        if (e.code() == ProjectStore::goneCode || self->store_->isGone())
          saveOnTheFilmOpenedAgain(self->store_->url(), last);
      } catch (...) {
        // The record stays as last saved until a reader finds its owner gone.
      }
      self->finished(first.id);
    });
  } catch (const std::exception&) {
    // Out of threads, or of memory for one: the job is recorded as failed,
    // never left running.
    KorvessanError busy("threads_unavailable", "No thread could be started for this job now. Try again in a moment.");
    JobRecord last = ended(first, std::nullopt, std::make_exception_ptr(busy), false);
    last.updatedAt = store::now();
    try {
      store_->jobs().saveJob(last);
    } catch (...) {
    }
    finished(first.id);
    throw busy;
  }
  worker.detach();
  return first;
}

void ToolRuntime::finished(const std::string& id) {
  std::lock_guard lock(mutex_);
  tasks_.erase(id);
  jobsEnded_.notify_all();
}

void ToolRuntime::cancelAll() {
  std::lock_guard lock(mutex_);
  for (auto& [id, task] : tasks_) task->stop.request_stop();
}

bool ToolRuntime::cancelJob(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return false;
  it->second->stop.request_stop();
  return true;
}

bool ToolRuntime::waitForJobs(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return jobsEnded_.wait_for(lock, limit, [this] { return tasks_.empty(); });
}

size_t ToolRuntime::runningJobs() {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

JobRecord ToolRuntime::waitForJob(const std::string& id) {
  for (;;) {
    checkCancellation();
    ToolResponse answer = invoke("korvessan_job", JSONValue{{"jobID", id}});
    JobRecord record = decode<JobRecord>(answer.value);
    if (!record.isTerminal()) {
      cancellableSleep(std::chrono::milliseconds(150));
      continue;
    }
    if (record.status == "completed") return record;
    throw KorvessanError("job_" + record.status, record.error.value_or(record.phase));
  }
}

}  // namespace korvessan
