#pragma once

// The tools of one film. Every call, from the tool server, a script or the
// application, ends in `invoke`: it is recorded for the editor run's activity
// log, checked again, made to wait for the film's word times when it reads
// words, held to this film, and handed to the first handler that answers.
//
// Calls run on their callers' threads and may overlap; the runtime's own
// fields are guarded by one lock that no tool holds while it works.

#include "core/index/IndexState.hpp"
#include "core/json/Json.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/MediaTime.hpp"
#include "tools/runtime/ToolFamilyChain.hpp"
#include "tools/runtime/ToolResponse.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan {

class ProjectStore;
class RenderWorker;
class JobPhases;
struct EditOperation;
struct MediaAsset;
struct Project;
struct QuestionChoice;
struct Sequence;
struct SpendAsk;

class ToolRuntime : public std::enable_shared_from_this<ToolRuntime> {
public:
  // Makes the runtime over an open store: reads the film's current state and
  // creates the film's cache folder; either failure is thrown.
  static std::shared_ptr<ToolRuntime> make(std::shared_ptr<ProjectStore> store);
  ~ToolRuntime();

  ToolRuntime(const ToolRuntime&) = delete;
  ToolRuntime& operator=(const ToolRuntime&) = delete;

  ProjectStore& store() const { return *store_; }
  const std::shared_ptr<ProjectStore>& sharedStore() const { return store_; }
  const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }
  // The film folder with its links resolved: what paths are compared with.
  const std::filesystem::path& filmPath() const { return filmPath_; }

  // Runs one call. Failures other than cancellation leave one warning under
  // "tools" and are thrown unchanged; a cancelled call throws CancellationError.
  ToolResponse invoke(const std::string& name, const JSONValue& arguments);

  // The tools that read word times and so wait for the word-edge check.
  static const std::set<std::string, std::less<>>& readsWords();

  // --- Argument readers the core tools share -----------------------------------

  // "start" and "end": finite numbers with 0 ≤ start < end, else "invalid_range".
  static MediaRange secondsRange(const JSONValue& object);
  // Null (or missing) gives none; a finite number ≥ 0 gives that time; else "invalid_time".
  static std::optional<MediaTime> optionalTime(const JSONValue& value);
  // A whole, finite number ≥ 0, else "<key> must be a nonnegative integer.".
  static int64_t requiredInt(const JSONValue& arguments, std::string_view key);

  // A tool's one-line summary: its description up to the first ". ", held
  // to 200 characters.
  static std::string toolSummary(const std::string& description);

  // --- The word-edge check ------------------------------------------------------

  // Starts the film's word-edge check once per runtime and waits for it: to
  // its end without `waiting`, else at most that many seconds (or until the
  // calling call is cancelled). Never throws.
  void checkWordEdges(std::optional<double> waiting);
  // Whether the check has been started in this runtime.
  bool wordEdgeCheckStarted();

  // --- Durable jobs ---------------------------------------------------------------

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
  // Polls "korvessan_job" until the job ends: the completed record, else
  // "job_<status>" with the job's error (or phase).
  JobRecord waitForJob(const std::string& id);
  // Asks every job task of this runtime to stop.
  void cancelAll();
  // Cancels one job of this runtime; false when it holds no task for the id.
  bool cancelJob(const std::string& id);
  // Waits until every job task of this runtime has ended, at most `limit`;
  // answers whether none is left.
  bool waitForJobs(std::chrono::milliseconds limit);
  size_t runningJobs();

  // --- Writing ------------------------------------------------------------------

  // Called by a tool just before its one commit: a call stopped before this
  // point is cancelled; from here on it runs to its end and answers.
  static void beginCommit();

  // The later tool families, offered every call the core and directing tools
  // do not answer; a family joins by setting its handler here.
  ToolFamilyChain& families() { return families_; }

  // --- Directing tools (src/tools/directing) --------------------------------------

  // The eleven directing tools: an answer for one of their names, none for
  // any other.
  std::optional<ToolResponse> invokeDirecting(const std::string& name, const JSONValue& arguments);
  // korvessan_copy, the copy family's handler.
  std::optional<ToolResponse> invokeCopy(const std::string& name, const JSONValue& arguments);

  // The stretches of the cut changed under a turnover of notes (up to
  // `revision`, else the current one) that nobody has watched since they
  // changed: sorted by start and merged, in seconds.
  std::vector<std::pair<double, double>> unwatched(const std::string& turnoverID, std::optional<int64_t> revision);
  // "not_watched" while `unwatched` finds any stretch.
  void checkWatched(const std::string& turnoverID, std::optional<int64_t> revision);
  // The money part of a spend question from the question tool's arguments;
  // none for the other kinds.
  std::optional<SpendAsk> madeSpendAsk(const JSONValue& arguments, const std::string& kind,
                                       const std::vector<QuestionChoice>& choices,
                                       const std::optional<std::string>& turnoverID);

  // Starts looking at waiting footage when that is due; never fails.
  void autoIndexIfNeeded();
  // The look state of each footage take (stills aside), by asset id.
  std::map<std::string, IndexState> indexStates();

  // --- Edit tools (src/tools/edit) ------------------------------------------------

  // korvessan_edit: one batch measured against the cut as it will stand, then
  // committed all or nothing.
  ToolResponse invokeEdit(const JSONValue& arguments);
  // An "audio" operation's `audio` laid over the settings its track has now.
  static JSONValue withWholeAudio(const JSONValue& operation, const Project& project,
                                  const std::optional<std::string>& sequenceID);
  // Operations measured against the cut as it will stand, and those that change the sound.
  static const std::set<std::string, std::less<>>& measured();
  static const std::set<std::string, std::less<>>& soundOps();

  // korvessan_timeline and korvessan_edit_catalog; none for any other name.
  std::optional<ToolResponse> invokeTimeline(const std::string& name, const JSONValue& arguments);
  // The cut's picture lock and locked scenes.
  JSONValue lockValue(const Sequence& sequence);
  // The agent's shader files of one kind, Editor/<folder> hiding <folder>, by file name.
  std::vector<std::filesystem::path> editorFiles(std::string_view folder, std::string_view extension) const;

  // korvessan_cut_points; none for any other name.
  std::optional<ToolResponse> invokeCutPoints(const std::string& name, const JSONValue& arguments);
  struct Found;
  // The cut points of the asked kinds in one stretch of a take (take seconds).
  Found cutPoints(const MediaAsset& take, double from, double to, const std::set<std::string>& kinds,
                  const std::string& name);
  // Refuses more than 5 minutes of footage in one request.
  static void limit(double seconds);
  // Asset id → the take's name in the dailies.
  std::map<std::string, std::string> takeNames(const Project& project);

  // The resolvers of one operation of a batch, against the working film.
  void resolveMusic(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolveSnap(EditOperation& op, const Project& project, const Sequence& sequence);
  void resolve(EditOperation& op, const Project& project, const Sequence& sequence);

private:
  void joinEditFamilies();

  explicit ToolRuntime(std::shared_ptr<ProjectStore> store);

  ToolResponse dispatch(const std::string& name, const JSONValue& arguments);
  std::optional<ToolResponse> core(const std::string& name, const JSONValue& arguments);
  void checkProjectPath(const JSONValue& arguments);
  void noteToolCall(const std::string& name, const JSONValue& arguments);
  void finished(const std::string& id);

  // Core tool handlers, one file per family.
  ToolResponse capabilities(const JSONValue& arguments);
  ToolResponse inspect(const JSONValue& arguments);
  ToolResponse importMedia(const JSONValue& arguments);
  ToolResponse edit(const JSONValue& arguments);
  ToolResponse addComment(const JSONValue& arguments);
  ToolResponse feedback(const JSONValue& arguments);
  ToolResponse feedbackContext(const JSONValue& arguments);
  ToolResponse feedbackReply(const JSONValue& arguments);
  ToolResponse createCut(const JSONValue& arguments);
  ToolResponse cuts(const JSONValue& arguments);
  ToolResponse restore(const JSONValue& arguments);
  ToolResponse transcript(const JSONValue& arguments);
  ToolResponse importTranscript(const JSONValue& arguments);
  ToolResponse transcribe(const JSONValue& arguments);
  ToolResponse measureAudio(const JSONValue& arguments);
  ToolResponse frame(const JSONValue& arguments);
  ToolResponse render(const std::string& name, const JSONValue& arguments);
  ToolResponse job(const JSONValue& arguments);
  ToolResponse jobs(const JSONValue& arguments);
  ToolResponse cancelJobTool(const JSONValue& arguments);
  ToolResponse events(const JSONValue& arguments);
  std::optional<ToolResponse> later(const std::string& name, const JSONValue& arguments);

  struct JobTask;
  struct WordCheck;

  std::shared_ptr<ProjectStore> store_;
  std::filesystem::path cacheDirectory_;
  std::filesystem::path filmPath_;

  std::mutex mutex_;
  std::condition_variable jobsEnded_;
  std::map<std::string, std::shared_ptr<JobTask>> tasks_;
  std::shared_ptr<WordCheck> wordsChecked_;
  ToolFamilyChain families_;
  std::shared_ptr<RenderWorker> frameWorker_;  // kept warm between frame calls
};

}  // namespace korvessan
