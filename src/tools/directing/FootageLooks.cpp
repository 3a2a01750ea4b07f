#include "tools/directing/FootageLooks.hpp"

#include "core/db/Database.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"

namespace korvessan::FootageLooks {

std::vector<WatchedRange> watchedRanges(ProjectStore& store, double since) {
  return store.database().read([&](Database& db) {
    std::vector<WatchedRange> ranges;
    for (const auto& row : db.fetchAll("SELECT revision, start, end, created_at FROM index_watched WHERE "
                                       "created_at >= ? ORDER BY id",
                                       {since}))
      ranges.push_back({row.integer("revision"), row.real("start"), row.real("end"), row.real("created_at")});
    return ranges;
  });
}

std::map<std::string, StoredLook> storedLooks(ProjectStore& store) {
  auto rows =
      store.database().read([&](Database& db) { return db.fetchAll("SELECT asset_id, payload FROM index_takes"); });
  std::map<std::string, StoredLook> looks;
  for (const auto& row : rows) {
    JSONValue payload = json::parse(row.bytes("payload"));
    StoredLook look;
    look.state = decode<IndexState>(json::member(payload, "state"));
    look.fingerprint = json::asString(json::member(payload, "fingerprint")).value_or("");
    looks[row.text("asset_id")] = std::move(look);
  }
  return looks;
}

}  // namespace korvessan::FootageLooks
