#pragma once

// The only way to a film's data. A store holds the film folder and one serial
// connection on its project.sqlite, and caches nothing: every read sees what
// any process committed last. Several stores, in one process or many, may be
// open on the same film. The store opens and creates the film and keeps its
// revisions, events and commit; each domain of the film's data is a class in
// its own header beside this one, reached from here (`store.notes()`, ...);
// the films open to write are OpenFilms.hpp's. See README.md in this folder.

#include "core/db/DatabaseQueue.hpp"
#include "core/model/Project.hpp"
#include "core/model/ProjectEvent.hpp"
#include "core/store/FilmHarm.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class DocumentMemo;
struct EditBatch;
struct EditContext;

class DirectingValues;
class NotesStore;
class CutStore;
class MovedFootageStore;
class JobStore;
class RunStore;
class EditStore;
class TurnoverStore;
class DailiesStore;
class DirectingStateStore;
class TakeFilingStore;
class BriefStore;
class ShapeStore;
class PrepStore;
class LooksStore;
class GraphicsStore;
class MadeStore;
class IndexStore;

class ProjectStore {
public:
  // Opens an existing film.
  explicit ProjectStore(const std::filesystem::path& url);
  // Creates a new film folder at `at` (which must not exist) named `name`.
  static std::unique_ptr<ProjectStore> create(const std::filesystem::path& at, const std::string& name);
  // Opens an existing film only to read it: no pragma, no table made, no
  // checkpoint on close; every write through it fails. For listing films,
  // which must never change them.
  static std::unique_ptr<ProjectStore> openReadOnly(const std::filesystem::path& url);

  ~ProjectStore();
  ProjectStore(const ProjectStore&) = delete;
  ProjectStore& operator=(const ProjectStore&) = delete;

  const std::filesystem::path& url() const { return url_; }
  DatabaseQueue& database() const { return *database_; }
  // The refusals of a film whose files were harmed (FilmHarm.hpp).
  static constexpr const char* goneCode = FilmHarm::goneCode;
  static constexpr const char* damagedCode = FilmHarm::damagedCode;
  // Whether a harm to the film's files closed this store (FilmHarm.hpp).
  bool isGone() const { return database_->isGone(); }

  // The memo of the connection's last commit: used only inside the work of
  // `database()`, which runs one call at a time.
  DocumentMemo& memo() const { return *memo_; }

  // --- The domains, each in its own header -------------------------------------

  DirectingValues values();          // DirectingValues.hpp
  NotesStore notes();                // NotesStore.hpp
  CutStore cuts();                   // CutStore.hpp
  MovedFootageStore movedFootage();  // MovedFootageStore.hpp
  JobStore jobs();                   // JobStore.hpp
  RunStore runs();                   // RunStore.hpp
  EditStore edits();                 // EditStore.hpp
  TurnoverStore turnovers();         // TurnoverStore.hpp
  DailiesStore dailies();            // DailiesStore.hpp
  DirectingStateStore directing();   // DirectingStateStore.hpp
  TakeFilingStore takeFiling();      // TakeFilingStore.hpp
  BriefStore brief();                // BriefStore.hpp
  ShapeStore shape();                // ShapeStore.hpp
  PrepStore prep();                  // PrepStore.hpp
  LooksStore looks();                // LooksStore.hpp
  GraphicsStore graphics();          // GraphicsStore.hpp
  MadeStore made();                  // MadeStore.hpp
  IndexStore index();                // IndexStore.hpp

  // --- Revisions, events and the commit ---------------------------------------

  // Changes the document in place; must leave `editRevision` as it found it.
  using Transform = std::function<void(Project&)>;

  // The optimistic, idempotent commit step, inside the caller's write
  // transaction: returns the committed document, or the one committed
  // earlier under the same key and request. With a memo of the connection's
  // last commit it decodes and encodes only what changed since.
  static Project commit(Database& db, int64_t expectedRevision, const std::string& key, const std::string& request,
                        const std::string& summary, const Transform& transform, DocumentMemo* memo = nullptr);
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

  // The document with the current state's file locations copied onto its assets.
  static Project withCurrentLocations(Project project, Database& db);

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

private:
  enum class Opening { existing, creating, readOnly };
  ProjectStore(const std::filesystem::path& url, Opening opening);

  std::filesystem::path url_;
  // Shared with OpenFilms, so closing them all never races the store's end.
  std::shared_ptr<DatabaseQueue> database_;
  std::unique_ptr<DocumentMemo> memo_;
};

}  // namespace korvessan
