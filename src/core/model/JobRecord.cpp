/*
 * Holds the state rules of a job record and tells whether the process that owned an unfinished job
 * still exists. A reader asks whether the owner is gone; if so, it can take an interrupted copy
 * and a warning text from the record. The record itself is not changed by these calls. Comparing,
 * hashing and coding cover the same set of fields.
 */
#include "core/model/JobRecord.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>

namespace korvessan {

// `errorCode` is not a parameter, so a caller that has one sets it after construction.
JobRecord::JobRecord(std::string id_, std::string kind_, int64_t revision_, int32_t ownerPID_, std::string status_,
                     std::string phase_, std::optional<double> progress_, std::optional<JSONValue> result_,
                     std::optional<std::string> error_, double createdAt_, double updatedAt_,
                     std::optional<std::string> assetID_)
    : id(std::move(id_)),
      kind(std::move(kind_)),
      revision(revision_),
      ownerPID(ownerPID_),
      status(std::move(status_)),
      phase(std::move(phase_)),
      progress(progress_),
      result(std::move(result_)),
      error(std::move(error_)),
      createdAt(createdAt_),
      updatedAt(updatedAt_),
      assetID(std::move(assetID_)) {}

// Exact text comparison: any other status, including an unknown or differently cased one, counts
// as unfinished.
bool JobRecord::isTerminal() const {
  return status == "completed" || status == "failed" || status == "cancelled" || status == "interrupted";
}

bool processExists(int32_t pid) {
  // kill(0, …) and kill(-n, …) address process groups, not one process: a
  // probe of them would say "alive" for a job whose owner id is meaningless.
  if (pid <= 0) return false;
  // Signal 0 delivers nothing; the call only checks that the process can be found and signalled.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  // A refusal for lack of permission still proves that the process exists; only ESRCH means there
  // is none. `errno` must be read before another call can change it.
  return errno != ESRCH;
}

// Finished jobs need no owner, and a reader's own job is settled without a probe. An owner id of
// zero or below never matches the reader and counts as gone.
bool JobRecord::ownerIsGone(int32_t readerPID) const {
  if (isTerminal()) return false;
  if (ownerPID > 0 && ownerPID == readerPID) return false;
  return !processExists(ownerPID);
}

// Works on a copy and changes only status, phase and update time, so progress, result and error
// stay as last recorded. It does not look at the current status; the caller decides whether the
// job was unfinished.
JobRecord JobRecord::interrupted(double now, std::string_view newPhase) const {
  JobRecord out = *this;
  out.status = "interrupted";
  out.phase = std::string(newPhase);
  out.updatedAt = now;
  return out;
}

// Kind "export", id "j1", asset "a7" and owner 4242 give "The export job j1 on a7 stopped: process
// 4242 exited before it finished". Without an asset the "on" part is dropped.
std::string JobRecord::interruptionWarning() const {
  std::string text = "The " + kind + " job " + id;
  if (assetID) text += " on " + *assetID;
  text += fmt::format(" stopped: process {} exited before it finished", ownerPID);
  return text;
}

bool operator==(const JobRecord& a, const JobRecord& b) {
  // Presence is compared first, so a job without a result differs from one whose result is JSON
  // null.
  auto sameResult = [](const std::optional<JSONValue>& x, const std::optional<JSONValue>& y) {
    if (x.has_value() != y.has_value()) return false;
    return !x || json::equal(*x, *y);
  };
  return a.id == b.id && a.kind == b.kind && a.revision == b.revision && a.ownerPID == b.ownerPID &&
         a.status == b.status && a.phase == b.phase && a.progress == b.progress && sameResult(a.result, b.result) &&
         a.error == b.error && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt && a.assetID == b.assetID &&
         a.errorCode == b.errorCode;
}

// Takes the fields that `operator==` compares; a field added to one belongs in the other, and in
// the JSON pair below if it is to be stored.
void feed(HashFeed& h, const JobRecord& j) {
  h(j.id, j.kind, j.revision, j.ownerPID, j.status, j.phase, j.progress, j.result, j.error, j.createdAt, j.updatedAt,
    j.assetID, j.errorCode);
}

void toJSON(JSONValue& out, const JobRecord& j) {
  out = JSONValue::object();
  put(out, "id", j.id);
  put(out, "kind", j.kind);
  put(out, "revision", j.revision);
  put(out, "ownerPID", j.ownerPID);
  put(out, "status", j.status);
  put(out, "phase", j.phase);
  put(out, "progress", j.progress);
  put(out, "result", j.result);
  put(out, "error", j.error);
  put(out, "createdAt", j.createdAt);
  put(out, "updatedAt", j.updatedAt);
  put(out, "assetID", j.assetID);
  put(out, "errorCode", j.errorCode);
}

void fromJSON(const JsonIn& in, JobRecord& j) {
  in.req("id", j.id);
  in.req("kind", j.kind);
  in.req("revision", j.revision);
  in.req("ownerPID", j.ownerPID);
  in.req("status", j.status);
  in.req("phase", j.phase);
  // Progress, result, error, asset and error code may be absent, as in a job that has only just
  // begun; the other fields are required.
  in.opt("progress", j.progress);
  in.opt("result", j.result);
  in.opt("error", j.error);
  in.req("createdAt", j.createdAt);
  in.req("updatedAt", j.updatedAt);
  in.opt("assetID", j.assetID);
  in.opt("errorCode", j.errorCode);
}

}  // namespace korvessan
