// The director's keyed values: their readers and the one way of changing
// one together with its event.

#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"

namespace korvessan {

int64_t ProjectStore::currentRevision(Database& db) {
  return store::currentRevision(db);
}

int64_t ProjectStore::appendEvent(Database& db, const std::string& kind, int64_t revision,
                                  const std::string& summary) {
  return store::writeEvent(db, kind, revision, summary);
}

std::string ProjectStore::encodedValue(JSONValue value) {
  return store::dumpInPlace(value);
}

void ProjectStore::setValueBytes(Database& db, const std::string& key, const std::string& bytes) {
  db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES (?, ?)", {key, Blob{bytes}});
}

Brief ProjectStore::brief() {
  return database().read([](Database& db) { return value<Brief>(db, "brief").value_or(Brief()); });
}

Dailies ProjectStore::dailies() {
  return database().read([](Database& db) { return value<Dailies>(db, "dailies").value_or(Dailies()); });
}

DirectingState ProjectStore::directingState() {
  return database().read(
      [](Database& db) { return value<DirectingState>(db, "state").value_or(DirectingState()); });
}

std::optional<EditorStatus> ProjectStore::editorStatus() {
  return database().read([](Database& db) { return value<EditorStatus>(db, "editorStatus"); });
}

}  // namespace korvessan
