#pragma once

// The only way to a film's data. A store holds the film folder and one serial
// connection on its project.sqlite, and caches nothing: every read sees what
// any process committed last. Several stores, in one process or many, may be
// open on the same film.

#include "core/db/DatabaseQueue.hpp"
#include "core/directing/NoteAnswer.hpp"
#include "core/directing/NoteFields.hpp"
#include "core/edit/EditBatch.hpp"
#include "core/edit/EditContext.hpp"
#include "core/edit/EditResult.hpp"
#include "core/model/FrameRegion.hpp"
#include "core/model/JobRecord.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectEvent.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/EditorRun.hpp"
#include "core/store/Relink.hpp"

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

  // --- Revisions, events and the commit ---------------------------------------

  // Changes the document in place; must leave `editRevision` as it found it.
  using Transform = std::function<void(Project&)>;

  // The optimistic, idempotent commit step, inside the caller's write
  // transaction: returns the committed document, or the one committed
  // earlier under the same key and request.
  static Project commit(Database& db, int64_t expectedRevision, const std::string& key, const std::string& request,
                        const std::string& summary, const Transform& transform);
  // The commit step in one write transaction of this store.
  Project update(int64_t expectedRevision, const std::string& key, const std::string& request,
                 const std::string& summary, const Transform& transform);

  // The current document, or that of a past revision with today's file
  // locations laid over it; graphic assets point at their current renders.
  Project read(std::optional<int64_t> revision = std::nullopt);
  // The current revision: the state row's, 0 without one.
  int64_t revision();
  // The id of the newest event, 0 for an empty log.
  int64_t eventCursor();
  // At most 500 events after the cursor, oldest first.
  std::vector<ProjectEvent> events(int64_t since);

  // --- Imports and restores ------------------------------------------------------

  // Applies an edit batch without a directing context, in one commit.
  Project apply(const EditBatch& batch);
  // Imports one inspected media file as an asset; the first video footage of
  // an empty film sets the format of its cuts.
  Project addAsset(const MediaAsset& asset, bool append, const std::optional<std::string>& sequenceID,
                   const std::optional<FrameRate>& frameRate, int64_t expectedRevision, const std::string& key);
  // Makes an older revision the newest, with today's file locations.
  Project restore(int64_t revision, int64_t expectedRevision, const std::string& key, bool keepingLocks);

  // The document with the current state's file locations copied onto its assets.
  static Project withCurrentLocations(Project project, Database& db);
  // The document with each graphic asset pointed at its graphic's current render.
  static Project withCurrentGraphics(Database& db, Project project);

  // --- Notes and replies -----------------------------------------------------------

  // What a note rests on: the source material under it and the cut's words.
  struct RestingPlace {
    std::vector<SourceAnchor> anchors;
    std::vector<TimelineWord> words;  // at most 500
  };

  // Checks and writes a new note on a revision of a sequence (absent: the first).
  ReviewComment addComment(const std::string& text, const std::string& author,
                           const std::optional<std::string>& sequenceID, int64_t revision,
                           const std::optional<std::string>& cutID, const std::optional<MediaRange>& range,
                           const std::optional<MediaTime>& time, const std::optional<FrameRegion>& region,
                           const std::optional<NoteFields>& extra = std::nullopt,
                           const std::optional<std::vector<NoteAnswer>>& answers = std::nullopt);
  // Appends a reply and may change the note's status.
  ReviewComment reply(const std::string& commentID, const std::string& text, const std::string& author,
                      std::optional<int64_t> revision, const std::optional<std::string>& status, bool asDirector);
  // At most 500 notes whose cursor is above `since`, by cursor.
  std::vector<ReviewComment> comments(int64_t since);
  ReviewComment comment(const std::string& id);
  RestingPlace restsOn(const Project& project, const Sequence& sequence, const std::optional<MediaRange>& range,
                       const std::optional<MediaTime>& time);
  // One more than the highest number of the stored notes, inside a write.
  static int64_t nextNoteNumber(Database& db);

  // --- Kept cuts and transcripts ----------------------------------------------

  // Every kept cut, newest first.
  std::vector<ReviewCut> cuts();
  // Keeps a sequence (absent: the first) at a revision (absent: the current one).
  ReviewCut createCut(const std::string& name, const std::optional<std::string>& sequenceID,
                      std::optional<int64_t> revision);
  // Every transcript, by asset id and then audio track.
  std::vector<SourceTranscript> transcripts();
  // Checks a transcript against the current film and stores it in place of
  // any of the same asset and track.
  void saveTranscript(const SourceTranscript& transcript);
  // Stores new word times only when the stored words are still `from`.
  bool retime(const SourceTranscript& transcript, const std::vector<TranscriptWord>& from);

  // --- Moved footage --------------------------------------------------------------

  // The takes of the current film whose file can't be reached, in film order.
  std::vector<MediaAsset> missingAssets();
  // Points the named takes at new files in one commit.
  Project relink(const std::vector<AssetRelink>& relinks, const std::string& key);
  // Puts a copy of a take's file that plays from any frame in its place,
  // keeping where it came from.
  Project useSeekableCopy(const AssetRelink& relink, const std::string& key);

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

  // --- Edit batches, director edits and change records (EditStore.cpp) --------

  // Applies a batch all or nothing as one new revision, or replays the result
  // recorded under its idempotency key; `asked` (the batch before measuring)
  // makes the request bytes. With `validateOnly` nothing is written.
  EditResult edit(const EditBatch& batch, bool validateOnly, const std::optional<EditBatch>& asked = std::nullopt);
  // The result recorded for this very request; none when its key is unused.
  std::optional<EditResult> recordedEdit(const EditBatch& batch);
  // Refuses ("bad_argument") a key that is empty or longer than 256 characters.
  static void checkIdempotencyKey(const std::string& key);
  // The bytes an idempotency key is bound to: the batch without measured values.
  static std::string request(const EditBatch& batch);
  // A directing value stored under `key`, inside a database access.
  template <class T>
  static std::optional<T> value(Database& db, const std::string& key) {
    auto bytes = valueBytes(db, key);
    if (!bytes) return std::nullopt;
    return decodeText<T>(*bytes);
  }
  EditContext editContext(Database& db) const;
  EditContext editContext();
  EditResult directorEdit(const std::vector<EditOperation>& operations, const std::string& summary,
                          int64_t expectedRevision);
  void undoDirectorEdit(int64_t revision);
  std::optional<EditResult> editRecord(int64_t revision);
  std::vector<EditResult> editRecords(int64_t after, int64_t through);
  static void record(Database& db, const Project& project, const EditResult& result, const std::string& summary,
                     double now);

private:
  static std::optional<std::string> valueBytes(Database& db, const std::string& key);
  ProjectStore(const std::filesystem::path& url, bool creating);

  // The tables whose rows are read whole as records; SQL names only these.
  enum class RecordTable { cuts, transcripts, jobs };
  template <class T>
  std::vector<T> records(RecordTable table, std::vector<JSONValue>* raw = nullptr);

  std::filesystem::path url_;
  std::unique_ptr<DatabaseQueue> database_;
};

}  // namespace korvessan
