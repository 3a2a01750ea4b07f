// Edit batches, director edits and their undo, change records, the edit
// context and the film's frame shape: the store's side of the edit engine.

#include "core/store/EditStore.hpp"
#include "core/store/DirectingValues.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/directing/Turnover.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/DocumentMemo.hpp"
#include "core/store/FilmSchema.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace korvessan {

namespace {

// Keys are compared byte for byte and stored whole; besides the count of
// characters a key may not be larger than this.
constexpr size_t keyByteLimit = 4096;

// Also raised when the request matches but its recorded result is missing, so a key already used
// is refused rather than applied a second time.
[[noreturn]] void idempotencyConflict() {
  throw KorvessanError("idempotency_conflict", "This idempotency key was used with a different request.");
}

[[noreturn]] void cutMovedOn() {
  throw KorvessanError("cut_moved_on", "The cut has changed since, so that can\u2019t be undone by itself.");
}

}  // namespace

// The revisions must be equal: with the cut at 13, a batch based on 12 is refused, and so is one
// based on 14.
void EditStore::checkBase(int64_t base, int64_t current) {
  if (current != base)
    throw KorvessanError("stale_revision", fmt::format("This batch is based on revision {}; the cut is now at {}. Read "
                                                       "korvessan_timeline again and replan.",
                                                       base, current));
}

void EditStore::checkGraphicsBase(int64_t expected, int64_t current) {
  if (current != expected)
    throw KorvessanError("stale_revision",
                         "The film changed while Korvessan made the graphics. Read korvessan_timeline again and send "
                         "the batch again.");
}

// The byte limit is tested before characters are counted, so an oversized key is turned away
// cheaply. Both limits are needed because one visible character can be built from many combining
// marks.
void EditStore::checkIdempotencyKey(const std::string& key) {
  if (key.empty() || key.size() > keyByteLimit || text::graphemeCount(key) > 256)
    throw KorvessanError("bad_argument", "Provide an idempotency key of 1\u2013256 characters.");
}

namespace {

// The table is created by the first write that needs it, so a film may not have it yet. Reads ask
// here first, since selecting from a missing table is an error in SQLite.
bool hasEditChanges(Database& db) {
  return db.fetchValue("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'edit_changes'").has_value();
}

// With the memo of the connection's last commit, a film it wrote itself isn't decoded again.
Project currentProject(Database& db, const DocumentMemo* memo = nullptr) {
  // Cheapest check first: this one compares counters and the newest revision without loading the
  // payload. If it fails, the stored bytes are compared with the remembered ones, and only then is
  // the document decoded.
  if (memo)
    if (std::optional<Project> remembered = memo->unchanged(db)) return std::move(*remembered);
  auto row = db.fetchOne("SELECT payload FROM state WHERE id = 1");
  if (!row || row->at(0).isNull()) throw KorvessanError("corrupt_project", "Missing project state.");
  if (memo)
    if (std::optional<Project> remembered = memo->document(row->at(0).bytes())) return std::move(*remembered);
  return store::decodePayload<Project>(row->at(0).bytes());
}

std::optional<EditResult> changeRecord(Database& db, int64_t revision) {
  auto row = db.fetchOne("SELECT payload FROM edit_changes WHERE revision = ?", {revision});
  if (!row || row->at(0).isNull()) return std::nullopt;
  return store::decodePayload<EditResult>(row->at(0).bytes());
}

// The newest kept cut by its own time; the first of equals in table order.
std::optional<ReviewCut> latestCut(Database& db) {
  std::optional<ReviewCut> latest;
  for (const Row& row : db.fetchAll("SELECT payload FROM cuts")) {
    if (row.at(0).isNull()) continue;
    // A cut that doesn't decode is passed over, so the newest readable one is used.
    try {
      ReviewCut cut = store::decodePayload<ReviewCut>(row.at(0).bytes());
      if (!latest || cut.createdAt > latest->createdAt) latest = std::move(cut);
    } catch (const KorvessanError&) {
    }
  }
  return latest;
}

// Whether the film's cuts are as they were when `cut` was kept: a rename, an
// import or a brief moves the revision on without anyone editing, and only an
// edit since means the editor is making the next cut.
bool cutStillStands(Database& db, const ReviewCut& cut, const Project& now) {
  auto row = db.fetchOne("SELECT payload FROM revisions WHERE revision = ?", {cut.editRevision});
  if (!row || row->at(0).isNull()) return false;
  try {
    // Only the sequences are compared, because the revision number and other parts of the film can
    // move on without an edit. A kept revision that is missing or unreadable counts as changed,
    // which makes the director wait rather than edit on a guess.
    return store::decodePayload<Project>(row->at(0).bytes()).sequences == now.sequences;
  } catch (const KorvessanError&) {
    return false;
  }
}

// The reducer and the whole-film validation, under the film's edit context.
EditRun applyBatch(const EditStore& store, Database& db, const EditBatch& batch, const Project& project) {
  // Nothing is stored here, so a trial run and a commit go through the same checks. A validation
  // failure keeps its message but has its code translated by the reducer.
  EditContext context = store.editContext(db);
  EditRun run = EditReducer::run(batch, project, context);
  try {
    EditReducer::validate(run.project);
  } catch (const KorvessanError& e) {
    throw KorvessanError(EditReducer::code(e.code()), e.message());
  }
  return run;
}

std::string firstLowered(const std::string& s) {
  if (s.empty()) return s;
  unsigned char lead = static_cast<unsigned char>(s[0]);
  // The lead byte gives the length of the first UTF-8 character: 0xC3, which opens "É", shifted
  // right by 5 is 6, so two bytes are lowered together. A stray continuation byte counts as one,
  // and the length is then capped at the end of the string.
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
  n = std::min(n, s.size());
  return text::lowercased(s.substr(0, n)) + s.substr(n);
}

}  // namespace

// The bytes a repeated key is compared by. What was resolved for each operation is left out, so
// the same request still matches when only that differs; the work is done on a copy and the
// caller's batch keeps it.
std::string EditStore::request(const EditBatch& batch) {
  EditBatch asked = batch;
  for (EditOperation& op : asked.operations) op.resolved.reset();
  return encodeText(asked);
}

// Looks a key up without running anything. Absent means the key is unused; a used key gives its
// first result or a conflict.
std::optional<EditResult> EditStore::recordedEdit(const EditBatch& batch) {
  std::string bytes = request(batch);
  return store_.database().read([&](Database& db) -> std::optional<EditResult> {
    auto row = db.fetchOne("SELECT request, revision FROM idempotency WHERE key = ?", {batch.idempotencyKey});
    if (!row) return std::nullopt;
    if (row->optionalBytes("request") != bytes || !hasEditChanges(db)) idempotencyConflict();
    auto revision = row->optionalInteger("revision");
    std::optional<EditResult> recorded = revision ? changeRecord(db, *revision) : std::nullopt;
    if (!recorded) idempotencyConflict();
    return recorded;
  });
}

EditResult EditStore::edit(const EditBatch& batch, bool validateOnly, const std::optional<EditBatch>& asked) {
  checkIdempotencyKey(batch.idempotencyKey);
  // When asked is given, it stands for the request under the key, while batch is what actually
  // runs.
  std::string bytes = request(asked ? *asked : batch);
  // A trial run neither looks up nor uses up the key, and its result isn't marked committed here.
  if (validateOnly)
    return store_.database().read([&](Database& db) {
      Project project = currentProject(db, &store_.memo());
      checkBase(batch.baseEditRevision, project.editRevision);
      return applyBatch(*this, db, batch, project).result;
    });

  return store_.database().write([&](Database& db) {
    schema::ensureEditChanges(db);
    // Looked up before the base revision is checked. A batch based on 12 that committed as 13
    // would be stale when sent again; this way the retry gets its recorded result.
    if (auto row = db.fetchOne("SELECT request, revision FROM idempotency WHERE key = ?", {batch.idempotencyKey})) {
      if (row->optionalBytes("request") != bytes) idempotencyConflict();
      auto revision = row->optionalInteger("revision");
      std::optional<EditResult> recorded = revision ? changeRecord(db, *revision) : std::nullopt;
      if (!recorded) idempotencyConflict();
      return *recorded;
    }
    Project project = currentProject(db, &store_.memo());
    checkBase(batch.baseEditRevision, project.editRevision);
    EditRun run = applyBatch(*this, db, batch, project);
    const int64_t revision = project.editRevision + 1;
    // Set before encoding, because the stored document carries its own revision and the memo later
    // compares that with the newest row in revisions.
    run.project.editRevision = revision;
    const double at = store::now();
    run.result.committed = true;
    run.result.editRevision = revision;
    run.result.createdAt = at;
    // The document is encoded, written, and its bytes handed back to the memo, which needs them to
    // recognise the state row at the next commit.
    store_.memo().keep(store::writeDocument(db, revision, store_.memo().encode(run.project), batch.summary, at));
    // Key, change record, document and event share this transaction, so a key is never kept
    // without the result it must answer with.
    db.execute("INSERT INTO idempotency (key, request, revision) VALUES (?, ?, ?)",
               {batch.idempotencyKey, Blob{bytes}, revision});
    db.execute("INSERT INTO edit_changes (revision, payload) VALUES (?, ?)", {revision, store::payload(run.result)});
    store::writeEvent(db, "edit.committed", revision, batch.summary);
    // Must follow the last write: it notes SQLite's count of changes, and a later write would make
    // the next commit distrust the memo and read the row again.
    store_.memo().noteWritten(db);
    return run.result;
  });
}

// Gathers what the reducer needs to know beyond the document. Transcripts, turnovers and notes
// that don't decode are skipped, but unreadable dailies or directing state fail the whole call.
EditContext EditStore::editContext(Database& db) const {
  EditContext context;
  for (const Row& row : db.fetchAll("SELECT payload FROM transcripts")) {
    try {
      context.transcripts.push_back(store::decodePayload<SourceTranscript>(row.at(0).bytes()));
    } catch (const KorvessanError&) {
    }
  }
  std::vector<Turnover> turnovers;
  for (const Row& row : db.fetchAll("SELECT payload FROM turnovers ORDER BY created_at")) {
    try {
      turnovers.push_back(store::decodePayload<Turnover>(row.at(0).bytes()));
    } catch (const KorvessanError&) {
    }
  }
  std::vector<ReviewComment> notes;
  for (const Row& row : db.fetchAll("SELECT payload FROM comments")) {
    try {
      notes.push_back(store::decodePayload<ReviewComment>(row.at(0).bytes()));
    } catch (const KorvessanError&) {
    }
  }
  context.dailies = DirectingValues::value<Dailies>(db, "dailies").value_or(Dailies());
  context.state = DirectingValues::value<DirectingState>(db, "state").value_or(DirectingState());
  // Turnovers were read oldest first, so walking backwards finds the newest notes turnover still
  // open. If the last was delivered and the one before it wasn't, the earlier one gives the
  // latitude; with none open it stays unset.
  for (auto it = turnovers.rbegin(); it != turnovers.rend(); ++it)
    if (it->kind == "notes" && it->state != TurnoverState::delivered && it->state != TurnoverState::cancelled) {
      context.turnoverLatitude = it->latitude;
      break;
    }
  // Only notes in force lend their numbers: drafts, dropped notes and outside notes not yet
  // accepted are left out, as are notes without a number.
  for (const ReviewComment& note : notes) {
    if (note.noteState == NoteState::draft || note.noteState == NoteState::dropped) continue;
    if (note.authorRole == "outside" && note.outsideState != "accepted") continue;
    if (note.number) context.noteNumbers.insert(*note.number);
  }
  context.filmURL = store_.url();
  return context;
}

EditContext EditStore::editContext() {
  return store_.database().read([&](Database& db) { return editContext(db); });
}

// A null payload reads as absent, so callers use their fallback instead of failing to decode it.
std::optional<std::string> DirectingValues::valueBytes(Database& db, const std::string& key) {
  auto row = db.fetchOne("SELECT payload FROM directing WHERE key = ?", {key});
  if (!row || row->at(0).isNull()) return std::nullopt;
  return row->at(0).bytes();
}

// Needs the caller's write transaction, with edit_changes in place and the project already
// carrying its new revision, which numbers all the rows. The memo isn't updated; its document no
// longer has the newest revision, so the next edit reads the state row.
void EditStore::record(Database& db, const Project& project, const EditResult& result, const std::string& summary,
                       double now) {
  const int64_t revision = project.editRevision;
  store::writeDocument(db, revision, store::payload(project).bytes, summary, now);
  db.execute("INSERT INTO edit_changes (revision, payload) VALUES (?, ?)", {revision, store::payload(result)});
  store::writeEvent(db, "edit.committed", revision, summary);
}

// Applies the director's own change to the latest cut and moves that cut to the new revision. The
// expected revision is the one the change was measured against.
EditResult EditStore::directorEdit(const std::vector<EditOperation>& operations, const std::string& summary,
                                   int64_t expectedRevision) {
  return store_.database().write([&](Database& db) {
    schema::ensureEditChanges(db);
    Project project = currentProject(db);
    std::optional<ReviewCut> cut = latestCut(db);
    if (!cut) throw KorvessanError("no_cut", "There\u2019s no cut yet.");
    if (project.editRevision != expectedRevision)
      throw KorvessanError("stale_revision", "The cut changed while that was measured. Try again.");
    // A cut kept at 12 can still be changed at 13 if a rename made 13. If the sequences differ,
    // the editor has begun the next cut and the change is refused.
    if (cut->editRevision != expectedRevision && !cutStillStands(db, *cut, project))
      throw KorvessanError(
          "editor_working",
          "The editor is making the next cut. This changes the latest cut once it\u2019s handed back.");
    EditBatch batch;
    batch.baseEditRevision = expectedRevision;
    batch.sequenceID = cut->sequenceID;
    // This path neither looks the key up nor stores it. A repeated call is stopped by the revision
    // check instead, since the first one moved the film on.
    batch.idempotencyKey = newID("director");
    batch.summary = summary;
    batch.operations = operations;
    batch.byDirector = true;
    EditRun run = applyBatch(*this, db, batch, project);
    const int64_t revision = expectedRevision + 1;
    run.project.editRevision = revision;
    const double at = store::now();
    run.result.committed = true;
    run.result.editRevision = revision;
    run.result.createdAt = at;
    record(db, run.project, run.result, summary, at);
    // Without this the kept cut would go on naming the revision before the director's change.
    cut->editRevision = revision;
    db.execute("UPDATE cuts SET payload = ? WHERE id = ?", {store::payload(*cut), cut->id});
    return run.result;
  });
}

// Undoing adds a revision instead of removing one: undoing 13 writes 14 with the edited sequence
// as it was in 12. It works only while 13 is the current revision and was the director's edit; the
// rest of the film stays as it is now.
void EditStore::undoDirectorEdit(int64_t revision) {
  store_.database().write([&](Database& db) {
    Project project = currentProject(db);
    if (project.editRevision != revision) cutMovedOn();
    std::optional<EditResult> recorded = hasEditChanges(db) ? changeRecord(db, revision) : std::nullopt;
    if (!recorded || recorded->byDirector != true) cutMovedOn();
    auto previousRow = db.fetchOne("SELECT payload FROM revisions WHERE revision = ?", {revision - 1});
    if (!previousRow || previousRow->at(0).isNull()) cutMovedOn();
    Project previous = store::decodePayload<Project>(previousRow->at(0).bytes());
    auto find = [&](Project& film) -> Sequence* {
      for (Sequence& s : film.sequences)
        if (s.id == recorded->sequenceID) return &s;
      return nullptr;
    };
    Sequence* now = find(project);
    Sequence* then = find(previous);
    // The edited sequence is gone from one side: there is nothing to put back.
    if (!now || !then) return;
    *now = *then;
    project.editRevision = revision + 1;
    const double at = store::now();
    // Copied from the undone record, so it still counts as the director's and can itself be
    // undone, which brings the change back.
    EditResult result = *recorded;
    result.editRevision = revision + 1;
    result.baseEditRevision = revision;
    result.summary = "Undid " + firstLowered(recorded->summary);
    result.operations.clear();
    result.warnings.clear();
    result.createdAt = at;
    // The lengths trade places and the delta changes sign: 100 to 90 with a delta of -10 becomes
    // 90 to 100 with 10.
    result.oldLength = recorded->newLength;
    result.newLength = recorded->oldLength;
    result.delta = -recorded->delta;
    record(db, project, result, result.summary, at);
    // The cut follows only if it stood on the undone revision; one kept elsewhere keeps its own.
    if (std::optional<ReviewCut> cut = latestCut(db); cut && cut->editRevision == revision) {
      cut->editRevision = revision + 1;
      db.execute("UPDATE cuts SET payload = ? WHERE id = ?", {store::payload(*cut), cut->id});
    }
  });
}

std::optional<EditResult> EditStore::editRecord(int64_t revision) {
  return store_.database().read([&](Database& db) -> std::optional<EditResult> {
    if (!hasEditChanges(db)) return std::nullopt;
    return changeRecord(db, revision);
  });
}

// The range leaves out after and includes through: 10 and 12 give the records of 11 and 12, oldest
// first. Revisions without a change record are simply missing from the list, while a record that
// doesn't decode fails the read.
std::vector<EditResult> EditStore::editRecords(int64_t after, int64_t through) {
  return store_.database().read([&](Database& db) {
    std::vector<EditResult> out;
    if (!hasEditChanges(db)) return out;
    for (const Row& row :
         db.fetchAll("SELECT payload FROM edit_changes WHERE revision > ? AND revision <= ? ORDER BY revision",
                     {after, through}))
      out.push_back(store::decodePayload<EditResult>(row.at(0).bytes()));
    return out;
  });
}

}  // namespace korvessan
