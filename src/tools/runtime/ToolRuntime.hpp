#pragma once

// The tools of one film. Every call, from the tool server, a script or the
// application, ends in `invoke`: it is recorded for the editor run's activity
// log, checked again, made to wait for the film's word times when it reads
// words, held to this film, and handed to the first handler that answers.
//
// Calls run on their callers' threads and may overlap; the runtime's own
// fields are guarded by one lock that no tool holds while it works.

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/MediaTime.hpp"
#include "tools/runtime/CheckedCall.hpp"
#include "tools/runtime/ToolResponse.hpp"
#include "tools/runtime/ToolTable.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ProjectStore;
class JobPhases;
namespace MixMeasure {
struct Judged;
}

class ToolRuntime : public std::enable_shared_from_this<ToolRuntime> {
public:
  // Makes the runtime over an open store: reads the film's state (a failure is
  // thrown); a cache that can't be used is said only by the work that asks.
  static std::shared_ptr<ToolRuntime> make(std::shared_ptr<ProjectStore> store);
  ~ToolRuntime();

  ToolRuntime(const ToolRuntime&) = delete;
  ToolRuntime& operator=(const ToolRuntime&) = delete;

  ProjectStore& store() const { return *store_; }
  const std::shared_ptr<ProjectStore>& sharedStore() const { return store_; }
  const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }
  // The cache for work that writes into it, made when missing, else "cache_unavailable".
  const std::filesystem::path& usableCache() const;
  // The film folder with its links resolved: what paths are compared with.
  const std::filesystem::path& filmPath() const { return filmPath_; }

  // Runs one call, its arguments checked against the catalog first. Failures
  // other than cancellation leave one warning under "tools" and are thrown
  // unchanged; a cancelled call throws CancellationError.
  ToolResponse invoke(const std::string& name, const JSONValue& arguments);
  // The same for a call already checked (the router checks before it routes).
  ToolResponse invoke(const CheckedCall& call);

  // The tools that read word times and so wait for the word-edge check.
  static const std::set<std::string, std::less<>>& readsWords();

  // Argument readers more than one family shares.
  // "start" and "end": finite numbers with 0 ≤ start < end, else "invalid_range".
  static MediaRange secondsRange(const JSONValue& object);
  // Null (or missing) gives none; a finite number ≥ 0 gives that time; else "invalid_time".
  static std::optional<MediaTime> optionalTime(const JSONValue& value);
  // A whole, finite number ≥ 0, else "<key> must be a nonnegative integer.".
  static int64_t requiredInt(const JSONValue& arguments, std::string_view key);
  // The same when the member is given; null (or missing) gives none.
  static std::optional<int64_t> optionalInt(const JSONValue& arguments, std::string_view key);

  // A tool's one-line summary: its description up to the first ". ", at most 200 characters.
  static std::string toolSummary(const std::string& description);
  // What a call is told when another program held the film past the store's limit.
  static KorvessanError heldByAnother();

  // The main cut's mix of the film at `revision` (none: as it now stands),
  // measured and judged against the loudness target and the −1 dBTP ceiling;
  // a cut without sound gives the silent verdict.
  MixMeasure::Judged loudnessVerdict(std::optional<int64_t> revision);

  // Starts the film's word-edge check once per runtime and waits for it: to
  // its end without `waiting`, else at most that many seconds (or until the
  // calling call is cancelled). Never throws.
  void checkWordEdges(std::optional<double> waiting);
  // Whether the check has been started in this runtime.
  bool wordEdgeCheckStarted();

  // What a job's work is given: its first record and a way to report phases
  // and progress. The work runs on a thread of its own with the job's own
  // cancellation bound (checkCancellation() notices it).
  struct JobContext {
    const JobRecord& first;
    JobPhases& phases;
  };
  using JobOperation = std::function<JSONValue(JobContext&)>;

  // Saves the job's first record ("running") and starts its work; answers the
  // saved record. A failed first save is thrown and starts nothing.
  JobRecord startJob(const std::string& kind, int64_t revision, const std::string& phase,
                     std::optional<std::string> assetID, std::optional<double> progress, JobOperation operation);
  // Polls "korvessan_job" until the job ends: its record, else "job_<status>" with its error (or phase).
  JobRecord waitForJob(const std::string& id);
  // Asks every job task of this runtime to stop.
  void cancelAll();
  // Cancels one job of this runtime; false when it holds no task for the id.
  bool cancelJob(const std::string& id);
  // Waits until every job task of this runtime has ended, at most `limit`: whether none is left.
  bool waitForJobs(std::chrono::milliseconds limit);
  size_t runningJobs();

  // The commit gate, called by a tool just before its one commit: a call stopped before this
  // point is cancelled; from here on it runs to its end and answers.
  static void beginCommit();

private:
  explicit ToolRuntime(std::shared_ptr<ProjectStore> store);

  ToolResponse answer(const std::string& name, const JSONValue& arguments, bool checked);
  ToolResponse dispatch(const std::string& name, const JSONValue& arguments, bool checked);
  void checkProjectPath(const JSONValue& arguments);
  void noteToolCall(const std::string& name, const JSONValue& arguments);
  void finished(const std::string& id);

  struct JobTask;
  struct WordCheck;

  std::shared_ptr<ProjectStore> store_;
  std::filesystem::path cacheDirectory_;
  // Found inside the cache folder, links resolved (once the folder could be read).
  mutable std::atomic<bool> cacheConfined_{false};
  std::string projectID_;
  std::filesystem::path filmPath_;

  std::mutex mutex_;
  std::condition_variable jobsEnded_;
  std::map<std::string, std::shared_ptr<JobTask>> tasks_;
  std::shared_ptr<WordCheck> wordsChecked_;
  // Who answers a call that has passed the checks; every family joins in tools/Families.cpp.
  ToolTable tools_;
};

}  // namespace korvessan
