#pragma once

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

// A durable background job of the tool runtime, kept in the film's jobs table
// so that every process can see, wait for and show it. `kind` and `status`
// are free text; the runner writes the statuses below.
struct JobRecord {
  std::string id;    // "job-" and a lowercased UUID
  std::string kind;  // "index", "transcription", "export", "make", "sync"
  int64_t revision = 0;
  int32_t ownerPID = 0;
  std::string status;  // "running", "completed", "failed", "cancelled", "interrupted"
  std::string phase;
  std::optional<double> progress;
  std::optional<JSONValue> result;
  std::optional<std::string> error;
  double createdAt = 0;
  double updatedAt = 0;
  std::optional<std::string> assetID;
  std::optional<std::string> errorCode;

  static constexpr std::string_view exitedPhase = "The process running this job exited";
  static constexpr std::string_view indexStoppedPhase = "The index job stopped";

  JobRecord() = default;
  JobRecord(std::string id, std::string kind, int64_t revision, int32_t ownerPID, std::string status, std::string phase,
            std::optional<double> progress, std::optional<JSONValue> result, std::optional<std::string> error,
            double createdAt, double updatedAt, std::optional<std::string> assetID);

  // Completed, failed, cancelled or interrupted; waiting for a job ends here.
  bool isTerminal() const;

  // Whether a reader in process `readerPID` must take this job as interrupted:
  // it is not terminal, not the reader's own, and its owner is gone. An owner
  // id of 0 or below names no single process, so it can never be running the
  // job. The probe is signal 0; only "no such process" counts as gone.
  bool ownerIsGone(int32_t readerPID) const;

  // The record as a reader rewrites it once its process is gone.
  JobRecord interrupted(double now, std::string_view phase = exitedPhase) const;

  // The warning a listing logs (category "jobs") when it marks a job interrupted.
  std::string interruptionWarning() const;

  friend bool operator==(const JobRecord& a, const JobRecord& b);
};

void toJSON(JSONValue& out, const JobRecord& j);
void fromJSON(const JsonIn& in, JobRecord& j);
void feed(HashFeed& h, const JobRecord& j);

// Whether process `pid` exists, probed with signal 0. A process that exists
// but may not be signalled counts as alive; ids of 0 or below never do.
bool processExists(int32_t pid);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::JobRecord);
