#include "core/store/MadeStore.hpp"

#include "core/store/StoreSupport.hpp"

namespace korvessan {

namespace {

// The kind as the director reads it, in lower case for a sentence.
std::string_view kindWords(MadeKind kind) {
  switch (kind) {
    case MadeKind::music:
      return "music";
    case MadeKind::soundEffect:
      return "sound effect";
    case MadeKind::voice:
      return "voice";
    case MadeKind::still:
      return "still";
    case MadeKind::shot:
      return "new shot";
    case MadeKind::extension:
      return "extended shot";
    case MadeKind::bridge:
      return "bridge";
    case MadeKind::changedShot:
      return "changed shot";
    case MadeKind::slowMotion:
      return "slow motion";
    case MadeKind::upscale:
      return "sharpened";
  }
  return "media";
}

}  // namespace

std::string MadeStore::summary(const MadeRecord& record) {
  return "Made " + std::string(kindWords(record.kind)) + " with " + record.versionName;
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
