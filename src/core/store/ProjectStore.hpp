#pragma once

// The only way to a film's data. A store holds the film folder and one serial
// connection on its project.sqlite, and caches nothing: every read sees what
// any process committed last. Several stores, in one process or many, may be
// open on the same film.

#include "core/db/DatabaseQueue.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/ProjectEvent.hpp"
#include "core/store/EditorRun.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore {
public:
  // Opens an existing film.
  explicit ProjectStore(const std::filesystem::path& url);
  // Creates a new film folder at `at` (which must not exist) named `name`.
  static std::unique_ptr<ProjectStore> create(const std::filesystem::path& at, const std::string& name);

  ProjectStore(const ProjectStore&) = delete;
  ProjectStore& operator=(const ProjectStore&) = delete;

  const std::filesystem::path& url() const { return url_; }
  DatabaseQueue& database() const { return *database_; }

  // The later tables, created if missing, inside a running write transaction.
  static void ensurePhase2Tables(Database& db);

  // The current revision: the state row's, 0 without one.
  int64_t revision();
  // The id of the newest event, 0 for an empty log.
  int64_t eventCursor();
  // At most 500 events after the cursor, oldest first.
  std::vector<ProjectEvent> events(int64_t since);

  // --- Jobs ----------------------------------------------------------------------

  // Stores the job in place of any with the same id, with one "job.updated" event.
  void saveJob(const JobRecord& job);
  // Every job, newest first; a job whose owner process is gone is first
  // marked "interrupted" and saved.
  std::vector<JobRecord> jobs();
  JobRecord job(const std::string& id);

  // --- Editor runs and activity ------------------------------------------------

  void saveRun(const EditorRun& run);
  EditorRun updateRun(const std::string& id, const std::function<void(EditorRun&)>& change);
  std::optional<EditorRun> run(const std::string& id);
  std::vector<EditorRun> runs();
  EditorActivity recordActivity(const ActivityInput& input, const std::optional<std::string>& runID, double at);
  std::vector<EditorActivity> activity(const std::optional<std::string>& runID, int64_t limit);

private:
  ProjectStore(const std::filesystem::path& url, bool creating);

  // The tables whose rows are read whole as records; SQL names only these.
  enum class RecordTable { cuts, transcripts, jobs };
  template <class T>
  std::vector<T> records(RecordTable table, std::vector<JSONValue>* raw = nullptr);

  std::filesystem::path url_;
  std::unique_ptr<DatabaseQueue> database_;
};

}  // namespace korvessan
