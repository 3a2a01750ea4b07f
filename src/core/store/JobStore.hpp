#pragma once

// Durable jobs, one JSON payload a row.

#include "core/model/JobRecord.hpp"
#include "core/store/ProjectStore.hpp"

#include <string>
#include <vector>

namespace korvessan {

class JobStore {
public:
  explicit JobStore(ProjectStore& store) : store_(store) {}

  // Stores the job in place of any with the same id, with one "job.updated" event.
  void saveJob(const JobRecord& job);
  // Every job, newest first; a job whose owner process is gone is first
  // marked "interrupted" and saved.
  std::vector<JobRecord> jobs();
  JobRecord job(const std::string& id);

private:
  ProjectStore& store_;
};

inline JobStore ProjectStore::jobs() {
  return JobStore(*this);
}

}  // namespace korvessan
