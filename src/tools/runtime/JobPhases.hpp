#pragma once

// Lets a job's work, on its own thread, report what it is doing. Each change
// is saved with the job's record (and so announced by a "job.updated" event);
// a report that changes nothing saves nothing, and a failed save is dropped.

#include "core/model/JobRecord.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvessan {

class ProjectStore;

class JobPhases {
public:
  JobPhases(JobRecord job, std::shared_ptr<ProjectStore> store) : job_(std::move(job)), store_(std::move(store)) {}

  // A new phase; callable from any thread.
  void say(const std::string& phase);
  // A new progress between 0 and 1 (held there; a value that is not finite is ignored).
  void progress(double value);
  // A phase and a progress (none clears it) saved together.
  void report(const std::string& phase, std::optional<double> value);
  // The record as last saved through this object.
  JobRecord record();

private:
  void save();

  std::mutex mutex_;
  JobRecord job_;
  std::shared_ptr<ProjectStore> store_;
};

}  // namespace korvessan
