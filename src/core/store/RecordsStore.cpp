// The event log, and the film's records kept one JSON payload a row: kept
// cuts, transcripts and durable jobs.

#include "core/store/ProcessStart.hpp"
#include "core/store/ProjectStore.hpp"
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

const char* selectPayloads(int table) {
  static constexpr const char* sql[] = {"SELECT payload FROM cuts", "SELECT payload FROM transcripts",
                                        "SELECT payload FROM jobs"};
  return sql[table];
}

bool ownerIsGone(const JobRecord& job, const JSONValue& raw) {
  if (job.ownerPID <= 0) return true;
  if (!processExists(job.ownerPID)) return true;
  auto recorded = json::asString(json::member(raw, ownerStartKey));
  if (!recorded) return false;
  auto current = ProcessStart::mark(job.ownerPID);
  return current && ProcessStart::isLaterProcess(*current, *recorded);
}

}  // namespace

template <class T>
std::vector<T> ProjectStore::records(RecordTable table, std::vector<JSONValue>* raw) {
  auto rows = database_->read([&](Database& db) { return db.fetchAll(selectPayloads(static_cast<int>(table))); });
  std::vector<T> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    JSONValue value = json::parse(row.bytes("payload"));
    out.push_back(decode<T>(value));
    if (raw) raw->push_back(std::move(value));
  }
  return out;
}

int64_t ProjectStore::eventCursor() {
  return database_->read(
      [](Database& db) { return db.fetchValue("SELECT COALESCE(MAX(id),0) FROM events")->integer(); });
}

std::vector<ProjectEvent> ProjectStore::events(int64_t since) {
  auto rows = database_->read(
      [&](Database& db) { return db.fetchAll("SELECT * FROM events WHERE id > ? ORDER BY id LIMIT 500", {since}); });
  std::vector<ProjectEvent> out;
  out.reserve(rows.size());
  for (const auto& row : rows)
    out.push_back(ProjectEvent{row.integer("id"), row.text("kind"), row.integer("revision"), row.text("summary"),
                               row.real("created_at")});
  return out;
}

void ProjectStore::saveJob(const JobRecord& job) {
  JSONValue value = encode(job);
  database_->write([&](Database& db) {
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

std::vector<JobRecord> ProjectStore::jobs() {
  std::vector<JSONValue> raw;
  auto list = records<JobRecord>(RecordTable::jobs, &raw);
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

JobRecord ProjectStore::job(const std::string& id) {
  for (auto& j : jobs())
    if (j.id == id) return j;
  throw KorvessanError("job_not_found", "Job not found.");
}

}  // namespace korvessan
