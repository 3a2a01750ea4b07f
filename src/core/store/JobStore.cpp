// Durable jobs, kept one JSON payload a row.

#include "core/store/JobStore.hpp"
#include "core/store/ProcessStart.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"

#include <unistd.h>

#include <algorithm>

namespace korvessan {

namespace {

// Beside `ownerPID` a stored job keeps when its owner process started, so a
// later process given the same id is not taken for the owner. Readers of the
// record ignore the key.
constexpr const char* ownerStartKey = "ownerStart";

bool ownerIsGone(const JobRecord& job, const JSONValue& raw) {
  if (job.ownerPID <= 0) return true;
  if (!processExists(job.ownerPID)) return true;
  auto recorded = json::asString(json::member(raw, ownerStartKey));
  if (!recorded) return false;
  auto current = ProcessStart::mark(job.ownerPID);
  return current && ProcessStart::isLaterProcess(*current, *recorded);
}

}  // namespace

void JobStore::saveJob(const JobRecord& job) {
  JSONValue value = encode(job);
  store_.database().write([&](Database& db) {
    // The owner's start is taken once, while the owner is known to hold the
    // id: from this process for its own jobs, else kept from the stored row.
    std::optional<std::string> start;
    if (auto stored = db.fetchValue("SELECT payload FROM jobs WHERE id = ?", {job.id})) {
      JSONValue old = json::parse(stored->bytes());
      if (json::asInt(json::member(old, "ownerPID")) == job.ownerPID)
        start = json::asString(json::member(old, ownerStartKey));
    }
    if (!start && job.ownerPID > 0) start = ProcessStart::mark(job.ownerPID);
    if (start) value[ownerStartKey] = *start;
    db.execute("INSERT OR REPLACE INTO jobs (id, payload) VALUES (?, ?)", {job.id, Blob{json::dump(value)}});
    store::writeEvent(db, "job.updated", job.revision, job.phase);
  });
}

std::vector<JobRecord> JobStore::jobs() {
  std::vector<JSONValue> raw;
  auto list = store::records<JobRecord>(store_.database(), store::RecordTable::jobs, &raw);
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return list[a].createdAt > list[b].createdAt; });
  const int32_t self = static_cast<int32_t>(::getpid());
  std::vector<JobRecord> out;
  out.reserve(list.size());
  for (size_t i : order) {
    JobRecord& job = list[i];
    if (!job.isTerminal() && job.ownerPID != self && ownerIsGone(job, raw[i])) {
      job = job.interrupted(store::now());
      KorvessanLog::write(KorvessanLog::Level::warning, "jobs", job.interruptionWarning());
      saveJob(job);
    }
    out.push_back(std::move(job));
  }
  return out;
}

JobRecord JobStore::job(const std::string& id) {
  for (auto& j : jobs())
    if (j.id == id) return j;
  throw KorvessanError("job_not_found", "Job not found.");
}

}  // namespace korvessan
