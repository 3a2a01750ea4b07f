// The director's keyed values: their readers and the one way of changing
// one together with its event.

#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"

namespace korvessan {

// Keyed values live as JSON payloads in the directing table, and the readers here each decode the
// one under a fixed key inside a database read. Brief, dailies and directing state fall back to
// empty values when nothing is stored, while the editor's status stays absent. The write helpers
// only encode and store bytes or append an event; DirectingValues::mutate calls them in that
// order, inside the caller's transaction, so a value and its event are kept or lost together.
int64_t DirectingValues::currentRevision(Database& db) {
  return store::currentRevision(db);
}

int64_t DirectingValues::appendEvent(Database& db, const std::string& kind, int64_t revision,
                                     const std::string& summary) {
  return store::writeEvent(db, kind, revision, summary);
}

std::string DirectingValues::encodedValue(JSONValue value) {
  return store::dumpInPlace(value);
}

void DirectingValues::setValueBytes(Database& db, const std::string& key, const std::string& bytes) {
  db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES (?, ?)", {key, Blob{bytes}});
}

Brief BriefStore::brief() {
  return store_.database().read(
      [](Database& db) { return DirectingValues::value<Brief>(db, "brief").value_or(Brief()); });
}

Dailies DailiesStore::dailies() {
  return store_.database().read(
      [](Database& db) { return DirectingValues::value<Dailies>(db, "dailies").value_or(Dailies()); });
}

DirectingState DirectingStateStore::directingState() {
  return store_.database().read(
      [](Database& db) { return DirectingValues::value<DirectingState>(db, "state").value_or(DirectingState()); });
}

std::optional<EditorStatus> DirectingStateStore::editorStatus() {
  return store_.database().read([](Database& db) { return DirectingValues::value<EditorStatus>(db, "editorStatus"); });
}

}  // namespace korvessan
