// The event log.

#include "core/store/ProjectStore.hpp"

namespace korvessan {

// The newest event's id, or 0 for an empty log, where MAX alone would give null.
int64_t ProjectStore::eventCursor() {
  return database_->read(
      [](Database& db) { return db.fetchValue("SELECT COALESCE(MAX(id),0) FROM events")->integer(); });
}

std::vector<ProjectEvent> ProjectStore::events(int64_t since) {
  // Strictly after `since`, oldest first, so the last id returned asks for the next batch. With
  // ids 1 to 700, 0 gives 1 to 500; eventCursor(), 700, would then skip the rest.
  auto rows = database_->read(
      [&](Database& db) { return db.fetchAll("SELECT * FROM events WHERE id > ? ORDER BY id LIMIT 500", {since}); });
  std::vector<ProjectEvent> out;
  out.reserve(rows.size());
  for (const auto& row : rows)
    out.push_back(ProjectEvent{row.integer("id"), row.text("kind"), row.integer("revision"), row.text("summary"),
                               row.real("created_at")});
  return out;
}

}  // namespace korvessan
