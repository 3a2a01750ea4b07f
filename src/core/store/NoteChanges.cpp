// The one path by which a stored note is rewritten together with its event,
// and the reader of every note.

#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"

namespace korvessan {

// Reads the stored notes and rewrites one of them: its payload is loaded, a callback edits it, and
// it is saved beside a new event. changeNote works in a write the caller already holds, while
// modifyNote opens one around it.
std::vector<ReviewComment> NotesStore::notes() {
  auto rows =
      store_.database().read([](Database& db) { return db.fetchAll("SELECT payload FROM comments ORDER BY cursor"); });
  std::vector<ReviewComment> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(store::decodePayload<ReviewComment>(row.bytes("payload")));
  return out;
}

ReviewComment NotesStore::changeNote(Database& db, const std::string& id, const std::string& kind,
                                     const std::string& summary, const NoteChange& change) {
  auto bytes = db.fetchValue("SELECT payload FROM comments WHERE id = ?", {id});
  if (!bytes) throw KorvessanError("feedback_not_found", "Note not found.");
  auto note = store::decodePayload<ReviewComment>(bytes->bytes());
  // A throw from the callback leaves before the event and the UPDATE below, so a refused change
  // records neither.
  change(note, db);
  note.updatedAt = store::now();
  // The event comes first because its cursor goes into both payload and column, which must agree.
  note.cursor = store::writeEvent(db, kind, note.editRevision, summary);
  db.execute("UPDATE comments SET payload = ?, cursor = ? WHERE id = ?", {store::payload(note), note.cursor, id});
  return note;
}

ReviewComment NotesStore::modifyNote(const std::string& id, const std::string& kind, const std::string& summary,
                                     const NoteChange& change) {
  return store_.database().write([&](Database& db) { return changeNote(db, id, kind, summary, change); });
}

}  // namespace korvessan
