// The film document by revision: the optimistic, idempotent commit step and
// the reads of the document, the revision and the event log.

#include "core/store/CommitChecks.hpp"
#include "core/store/DocumentMemo.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <limits>

namespace korvessan {

// Runs inside the caller's write, so the document, its idempotency record and its event belong to
// one transaction. The order matters: key, recorded request, expected revision, change, lock
// check, validation, then the writes.
Project ProjectStore::commit(Database& db, int64_t expectedRevision, const std::string& key, const std::string& request,
                             const std::string& summary, const Transform& transform, DocumentMemo* memo) {
  // Every character takes at least a byte: a short key needs no counting.
  if (key.empty() || (key.size() > 256 && text::graphemeCount(key) > 256))
    throw KorvessanError("invalid_idempotency_key", "Provide an idempotency key of 1–256 characters.");

  // The key is looked up before the revision is compared. A retry still carries the revision it
  // first expected, which its own success has outdated, and would otherwise be refused as a
  // conflict.
  if (auto row = db.fetchOne("SELECT request, revision FROM idempotency WHERE key = ?", {key})) {
    // Another writer could have stored other types in these columns; such a
    // row is damage, not a request to compare.
    std::optional<std::string> recorded;
    std::optional<int64_t> revision;
    try {
      recorded = row->optionalBytes("request");
      revision = row->optionalInteger("revision");
    } catch (const KorvessanError&) {
    }
    if (!recorded || !revision) throw KorvessanError("corrupt_project", "Damaged idempotency record.");
    if (*recorded != request)
      throw KorvessanError("idempotency_conflict", "This idempotency key was used with a different request.");
    // A repeated request gets the film as that commit stored it, even if later revisions exist.
    // The change isn't run again and no event is written.
    auto payload = db.fetchValue("SELECT payload FROM revisions WHERE revision = ?", {*revision});
    if (!payload) throw KorvessanError("corrupt_project", "Missing idempotent revision.");
    return store::decodePayload<Project>(payload->bytes());
  }

  // The memo is asked first whether its document still stands, then whether it knows the stored
  // bytes; decoding the payload is the last resort. Without a memo the payload is decoded each
  // time.
  std::optional<Project> remembered = memo ? memo->unchanged(db) : std::nullopt;
  if (!remembered) {
    auto payload = db.fetchValue("SELECT payload FROM state WHERE id = 1");
    if (!payload) throw KorvessanError("corrupt_project", "Missing project state.");
    if (memo) remembered = memo->document(payload->bytes());
    if (!remembered) remembered = store::decodePayload<Project>(payload->bytes());
  }
  Project document = std::move(*remembered);
  if (document.editRevision != expectedRevision)
    throw KorvessanError("revision_conflict",
                         fmt::format("Expected revision {}; current revision is {}. Refresh before applying changes.",
                                     expectedRevision, document.editRevision));

  const CommitChecks::Locks locks = CommitChecks::locks(db);
  std::optional<Project> before;
  // The copy has to be made before the change, which edits the document in place. With no lock to
  // answer to, the cost of copying the film is spared.
  if (locks.hold()) before = document;
  transform(document);
  if (before) CommitChecks::checkLocks(locks, *before, document);
  CommitChecks::validate(document);

  // Tested before adding, since overflow of a signed integer is undefined behaviour.
  if (document.editRevision == std::numeric_limits<int64_t>::max())
    throw KorvessanError("corrupt_project", "The film's revision number can't grow further.");
  document.editRevision += 1;
  const int64_t revision = document.editRevision;
  std::string bytes = store::writeDocument(db, revision, memo ? memo->encode(document) : store::payload(document).bytes,
                                           summary, store::now());
  if (memo) memo->keep(std::move(bytes));
  // Stored with the new revision's number, which is how a later retry finds the document to
  // return.
  db.execute("INSERT INTO idempotency (key, request, revision) VALUES (?, ?, ?)", {key, Blob{request}, revision});
  store::writeEvent(db, "edit.committed", revision, summary);
  // Comes after the last write, so that what the memo notes of the database takes in the
  // idempotency row and the event too.
  if (memo) memo->noteWritten(db);
  return document;
}

Project ProjectStore::update(int64_t expectedRevision, const std::string& key, const std::string& request,
                             const std::string& summary, const Transform& transform) {
  return database_->write(
      [&](Database& db) { return commit(db, expectedRevision, key, request, summary, transform, memo_.get()); });
}

Project ProjectStore::read(std::optional<int64_t> revision) {
  return database_->read([&](Database& db) {
    auto payload = revision ? db.fetchValue("SELECT payload FROM revisions WHERE revision = ?", {*revision})
                            : db.fetchValue("SELECT payload FROM state WHERE id = 1");
    if (!payload) throw KorvessanError("revision_not_found", "Project revision not found.");
    Project document = store::decodePayload<Project>(payload->bytes());
    // Only a past revision needs this; the current state is itself where the present locations
    // come from.
    if (revision) document = withCurrentLocations(std::move(document), db);
    return GraphicsStore::withCurrentGraphics(db, std::move(document));
  });
}

}  // namespace korvessan
