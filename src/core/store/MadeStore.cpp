#include "core/store/MadeStore.hpp"

#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

namespace korvessan {

namespace {

// The kind as the director reads it, in lower case for a sentence ("new shot").
std::string kindWords(MadeKind kind) {
  return text::lowercased(kind.label());
}

}  // namespace

std::string MadeStore::summary(const MadeRecord& record) {
  return "Made " + kindWords(record.kind) + " with " + record.versionName;
}

void MadeStore::saveMade(const MadeRecord& record) {
  // Only an asset of the film as it stands now, not of an older revision.
  (void)store_.read().asset(record.assetID);
  Blob payload = store::payload(record);
  store_.database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO made (asset_id, payload, created_at) VALUES (?, ?, ?)",
               {record.assetID, payload, record.createdAt});
    store::writeEvent(db, "made.created", store::currentRevision(db), summary(record));
  });
}

std::vector<MadeRecord> MadeStore::madeRecords() {
  auto rows =
      store_.database().read([](Database& db) { return db.fetchAll("SELECT payload FROM made ORDER BY created_at"); });
  std::vector<MadeRecord> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(store::decodePayload<MadeRecord>(row.bytes("payload")));
  return out;
}

std::optional<MadeRecord> MadeStore::madeRecord(const std::string& assetID) {
  auto bytes = store_.database().read(
      [&](Database& db) { return db.fetchValue("SELECT payload FROM made WHERE asset_id = ?", {assetID}); });
  if (!bytes) return std::nullopt;
  return store::decodePayload<MadeRecord>(bytes->bytes());
}

}  // namespace korvessan
