#pragma once

// The only way to a film's data. A store holds the film folder and one serial
// connection on its project.sqlite, and caches nothing: every read sees what
// any process committed last. Several stores, in one process or many, may be
// open on the same film.

#include "core/db/DatabaseQueue.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/directing/Brief.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/directing/FootageFolders.hpp"
#include "core/directing/NoteOption.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/directing/NoteAnswer.hpp"
#include "core/directing/NoteFields.hpp"
#include "core/directing/Turnover.hpp"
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
#include <map>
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
  // With `keepingLocks` the director's picture and scene locks hold for it.
  Project restore(int64_t revision, int64_t expectedRevision, const std::string& key, bool keepingLocks);
  // Refuses ("picture_locked", "scene_locked") a whole-film replacement of
  // `before` by `after` that breaks a lock of `context`.
  static void checkLocks(const Project& before, const Project& after, const EditContext& context);

  // --- The frame of the cut (ShapeStore.cpp) ------------------------------------

  // The frame size a cut gets in a shape (absent: the footage's own), from the
  // film's first footage with a picture; none without such footage.
  std::optional<FrameSize> cutSize(const std::optional<FilmShape>& shape);
  // Changes the cut's frame to the shape as the director's own edit (before
  // the first kept cut: every empty sequence at once); none when nothing
  // changed.
  std::optional<EditResult> reshape(const std::optional<FilmShape>& shape);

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
  // The same with the film's transcripts already read (inside a transaction).
  static RestingPlace restsOn(const Project& project, const Sequence& sequence, const std::optional<MediaRange>& range,
                              const std::optional<MediaTime>& time, const std::vector<SourceTranscript>& transcripts);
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

  // --- Director's notes, turnovers and editor questions ----------------------
  // (NoteChanges.cpp, NoteOperations.cpp, TurnoverStore.cpp,
  // TurnoverCompletion.cpp, OptionPick.cpp, QuestionStore.cpp)

  using NoteChange = std::function<void(ReviewComment&, Database&)>;
  using TurnoverChange = std::function<void(Turnover&)>;

  // Every note, least recently changed first.
  std::vector<ReviewComment> notes();
  // Rewrites one note inside the caller's write with one event carrying the
  // note's own revision; the note's cursor becomes that event.
  static ReviewComment changeNote(Database& db, const std::string& id, const std::string& kind,
                                  const std::string& summary, const NoteChange& change);
  // changeNote in a write transaction of its own.
  ReviewComment modifyNote(const std::string& id, const std::string& kind, const std::string& summary,
                           const NoteChange& change);

  // Every turnover, oldest first.
  std::vector<Turnover> turnovers();
  Turnover turnover(const std::string& id);
  // Stores the turnover whole, with one "turnover.updated" event.
  static void saveTurnover(Database& db, const Turnover& turnover, const std::string& summary, int64_t revision);
  // Loads, changes, stamps and saves one turnover at the current revision.
  Turnover modifyTurnover(const std::string& id, const std::string& summary, const TurnoverChange& change);
  Turnover turnOver(const std::vector<std::string>& noteIDs, const std::string& kind, Latitude latitude,
                    bool waitForOK, const std::optional<std::string>& cutID,
                    const std::optional<std::string>& sequenceID);
  Turnover approveReadBack(const std::string& turnoverID);
  Turnover adjustReadBack(const std::string& turnoverID, const std::string& noteID, const std::string& text);
  Turnover flipConflict(const std::string& turnoverID, const std::string& noteID);
  void cancelTurnover(const std::string& id);
  Turnover reportTurnover(const std::string& id, const std::optional<TurnoverState>& state,
                          const std::optional<std::vector<ReadBackLine>>& readBack,
                          const std::optional<std::map<std::string, NoteProgress>>& progress,
                          const std::optional<std::string>& phase, const std::optional<double>& percent,
                          const std::optional<std::string>& message);
  struct Delivery {
    Turnover turnover;
    ReviewCut cut;
  };
  // Keeps the new cut, answers the notes and delivers the turnover, all in
  // one write transaction.
  Delivery completeTurnover(const std::string& id, std::optional<int64_t> revision,
                            const std::optional<std::string>& sequenceID, const std::vector<AnswerInput>& answers);

  // `kind` and `region`: absent leaves them, a present none clears them.
  ReviewComment editNote(const std::string& id, const std::optional<std::string>& text,
                         const std::optional<std::optional<NoteKind>>& kind,
                         const std::optional<std::optional<FrameRegion>>& region,
                         const std::optional<MediaRange>& range);
  void dropNote(const std::string& id);
  void restoreNote(const std::string& id);
  void acceptOutside(const std::string& id, const std::optional<std::string>& text);
  void declineOutside(const std::string& id);
  void acceptAnswer(const std::string& noteID);
  void reopenAnswer(const std::string& noteID, const std::string& text);
  void unacceptAnswer(const std::string& noteID);
  void undoReopen(const std::string& noteID, const std::optional<std::string>& turnoverID);
  // Puts an answer's option into the latest kept cut.
  void pickOption(const std::string& noteID, const std::string& label, bool record);

  // Every editor question, oldest first.
  std::vector<EditorQuestion> questions();
  EditorQuestion ask(const EditorQuestion& question);
  EditorQuestion answerQuestion(const std::string& id, const std::optional<std::string>& choiceID,
                                const std::optional<std::string>& text);
  static void validateSpendQuestion(const EditorQuestion& question);
  // --- Directing store: keyed values (DirectingStore.cpp) ---------------------------

  // The film's brief, dailies and directing state, or their empty values when
  // none is stored; a stored value that doesn't decode fails the read.
  Brief brief();
  Dailies dailies();
  DirectingState directingState();
  std::optional<EditorStatus> editorStatus();

  // "SELECT revision FROM state WHERE id = 1", 0 without a row.
  static int64_t currentRevision(Database& db);
  // Stores a directing value under `key`, without an event.
  template <class T>
  static void setValue(Database& db, const std::string& key, const T& v) {
    setValueBytes(db, key, encodedValue(encode(v)));
  }
  // Loads the value under `key` (or `fallback` when there is none), changes
  // it, stores it and appends one event with the current revision, inside the
  // caller's write transaction. A change that throws leaves everything as it was.
  template <class T, class Change>
  static T mutate(Database& db, const std::string& key, const T& fallback, const std::string& kind,
                  const std::string& summary, Change&& change) {
    T v = value<T>(db, key).value_or(fallback);
    change(v);
    setValue(db, key, v);
    appendEvent(db, kind, currentRevision(db), summary);
    return v;
  }
  // The same in a write transaction of its own.
  template <class T, class Change>
  T mutate(const std::string& key, const T& fallback, const std::string& kind, const std::string& summary,
           Change&& change) {
    return database().write(
        [&](Database& db) { return mutate<T>(db, key, fallback, kind, summary, std::forward<Change>(change)); });
  }
  // Appends one row to the event table; returns its id.
  static int64_t appendEvent(Database& db, const std::string& kind, int64_t revision, const std::string& summary);

  // --- Directing store: dailies (DailiesOperations.cpp) --------------------------------

  void setCircle(const std::string& assetID, bool circled);
  void setUnusable(const std::string& assetID, bool unusable);
  // Absent takes the take out of every scene.
  void setTakeScene(const std::string& assetID, const std::optional<std::string>& sceneID);
  void setTakeSetup(const std::string& assetID, const std::optional<std::string>& setupCode);
  // Sets a take the editor skipped aside as logged, among the takes without a scene.
  void logUnplaced(const std::string& assetID, const std::string& caption);
  DailiesScene addScene(const std::string& title);
  void renameScene(const std::string& id, const std::string& title);
  // What undoing a deletion needs: the scene as it was and its takes.
  struct DeletedScene {
    DailiesScene scene;
    std::vector<std::string> takes;
  };
  DeletedScene deleteScene(const std::string& id);
  void restoreScene(const DailiesScene& scene, const std::vector<std::string>& takes);
  // Stores the sync groups a sound comparison found; a group of the same
  // takes keeps the sound the director chose.
  void saveSync(const std::vector<SyncGroup>& groups, const std::vector<std::string>& checked, bool replacing);
  void unsync(const std::string& assetID);
  void setSyncSound(const std::string& assetID);
  // The group measured from another of its takes, which gives the sound.
  static SyncGroup resound(const SyncGroup& group, const std::string& soundAssetID);

  // --- Directing store: state, editor status and locks (DirectingStateOperations.cpp,
  // PictureLock.cpp) ----------------------------------------------------------------

  // The one write of the directing state: the change and its
  // "directing.updated" event in one transaction.
  DirectingState updateDirectingState(const std::string& summary, const std::function<void(DirectingState&)>& change);
  static DirectingState updateDirectingState(Database& db, const std::string& summary,
                                             const std::function<void(DirectingState&)>& change);
  void setEditorStatus(const std::string& phase, const std::optional<std::string>& detail,
                       const std::optional<double>& progress, const std::optional<std::string>& agent);
  // Replaces checklist items by id and appends new ones.
  DirectingState updateFinishing(const std::vector<FinishingItem>& items);
  DirectingState saveCredits(const std::string& credits);
  // Files a copy of a licence document in the film's Licenses folder.
  LicenseFile addLicense(const std::filesystem::path& from);

  void lockScene(const std::string& id, bool locked);
  void lockPicture(const std::optional<std::string>& cutID, bool locked);
  // The revision a kept cut plays: the current one while picture is locked on
  // it and its picture hasn't changed since, else its own.
  int64_t playedRevision(const ReviewCut& cut);

  // --- Directing store: logging and filing takes (TakeFiling.cpp) ----------------------

  // Merges the editor's logging, keeping what the director decided.
  Dailies logDailies(const Dailies& input);
  // Files takes into scenes and setups as their folders say, by asset id.
  Dailies fileTakes(const std::map<std::string, FootagePlace>& places);

  // --- Directing store: brief, style and kept rules (BriefStore.cpp) ------------------

  void saveBrief(const Brief& brief, const std::filesystem::path& styles);
  // The film's own copy of its style, or none.
  std::optional<Style> style();
  AppliedStyle appliedStyle(const std::filesystem::path& styles);
  void refreshStyle(const std::filesystem::path& styles);
  KeptRule keepRule(const std::string& text, const std::optional<std::string>& area, bool inFilmStyle,
                    const std::vector<std::string>& replacing, const std::optional<std::string>& noteID,
                    const std::filesystem::path& styles);

  // --- End of the directing store's keyed values --------------------------------------

private:
  static std::optional<std::string> valueBytes(Database& db, const std::string& key);
  static std::string encodedValue(JSONValue value);
  static void setValueBytes(Database& db, const std::string& key, const std::string& bytes);
  ProjectStore(const std::filesystem::path& url, bool creating);

  // The tables whose rows are read whole as records; SQL names only these.
  enum class RecordTable { cuts, transcripts, jobs };
  template <class T>
  std::vector<T> records(RecordTable table, std::vector<JSONValue>* raw = nullptr);

  std::filesystem::path url_;
  std::unique_ptr<DatabaseQueue> database_;
};

}  // namespace korvessan
