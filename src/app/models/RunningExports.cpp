/*
 * Filters the film's job list down to unfinished exports whose recorded owner PID is this
 * process's own, keeping the list's order.
 */
#include "app/models/RunningExports.hpp"

#include "app/models/FilmModel.hpp"

#include <unistd.h>

namespace korvessan {

std::vector<JobRecord> runningExports(const FilmModel* film) {
  std::vector<JobRecord> out;
  if (!film) return out;
  const auto self = int32_t(::getpid());
  for (const auto& job : film->jobs())
    if (job.kind == "export" && !job.isTerminal() && job.ownerPID == self) out.push_back(job);
  return out;
}

}  // namespace korvessan
