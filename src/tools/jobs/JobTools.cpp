// korvessan_job, korvessan_jobs, korvessan_cancel_job and korvessan_events.

#include "tools/jobs/JobTools.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/JobStore.hpp"
#include "tools/runtime/CancellableSleep.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvessan {

std::optional<ToolResponse> JobTools::invoke(const std::string& name, const JSONValue& a) {
  if (name == "korvessan_job") return job(a);
  if (name == "korvessan_jobs") return jobs(a);
  if (name == "korvessan_cancel_job") return cancelJobTool(a);
  if (name == "korvessan_events") return events(a);
  return std::nullopt;
}

ToolResponse JobTools::job(const JSONValue& arguments) {
  using Clock = std::chrono::steady_clock;
  std::string id = json::requiredString(arguments, "jobID");
  const JSONValue& waitValue = json::member(arguments, "wait");
  double wait = waitValue.is_number() ? json::asDouble(waitValue).value_or(0) : 0;
  if (!std::isfinite(wait)) wait = 0;
  wait = std::clamp(wait, 0.0, 240.0);
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
  for (;;) {
    // The store's read marks a job of a process that has gone as interrupted.
    JobRecord record = store_->jobs().job(id);
    if (record.isTerminal() || Clock::now() >= deadline) return ToolResponse{encode(record), {}, {}};
    cancellableSleep(std::min<Clock::duration>(std::chrono::milliseconds(250), deadline - Clock::now()));
  }
}

ToolResponse JobTools::jobs(const JSONValue&) {
  JSONValue list = JSONValue::array();
  for (const auto& record : store_->jobs().jobs()) list.push_back(encode(record));
  return ToolResponse{std::move(list), {}, {}};
}

ToolResponse JobTools::cancelJobTool(const JSONValue& arguments) {
  std::string id = json::requiredString(arguments, "jobID");
  // A job that has ended answers how, though its work may not have let go
  // of its place among the running ones yet; one that ends between the
  // looks is read again rather than said to be another process's.
  JobRecord record = store_->jobs().job(id);
  if (record.isTerminal()) return ToolResponse{encode(record), {}, {}};
  if (cancelJob(id)) return ToolResponse{JSONValue{{"jobID", id}, {"cancellationRequested", true}}, {}, {}};
  record = store_->jobs().job(id);
  if (record.isTerminal()) return ToolResponse{encode(record), {}, {}};
  throw KorvessanError("job_owned_elsewhere", "Cancel this job in the app or MCP process that started it.");
}

ToolResponse JobTools::events(const JSONValue& arguments) {
  int64_t since = json::asInt(json::member(arguments, "since")).value_or(0);
  JSONValue list = JSONValue::array();
  for (const auto& event : store_->events(since)) list.push_back(encode(event));
  return ToolResponse{std::move(list), {}, {}};
}

}  // namespace korvessan
