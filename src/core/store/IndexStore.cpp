#include "core/store/IndexStore.hpp"

#include "core/store/StoreSupport.hpp"

#include <bit>
#include <cstring>

namespace korvessan {

namespace {

static_assert(std::endian::native == std::endian::little, "vector blobs are stored as the machine's floats");

void indexEvent(Database& db, const std::string& summary) {
  store::writeEvent(db, "index.updated", store::currentRevision(db), summary);
}

void bump(Database& db) {
  db.execute(
      "INSERT INTO index_meta (key, value) VALUES ('generation', 1) "
      "ON CONFLICT(key) DO UPDATE SET value = value + 1");
}

template <class T>
std::vector<T> payloads(DatabaseQueue& database, const std::string& sql, const SQLArguments& args) {
  auto rows = database.read([&](Database& db) { return db.fetchAll(sql, args); });
  std::vector<T> out;
  out.reserve(rows.size());
  for (const Row& row : rows) out.push_back(store::decodePayload<T>(row.bytes("payload")));
  return out;
}

}  // namespace

std::string IndexStore::blob(const std::vector<float>& vector) {
  std::string bytes(vector.size() * sizeof(float), '\0');
  if (!vector.empty()) std::memcpy(bytes.data(), vector.data(), bytes.size());
  return bytes;
}

std::vector<float> IndexStore::vector(const std::string& blob) {
  std::vector<float> out(blob.size() / sizeof(float));
  if (!out.empty()) std::memcpy(out.data(), blob.data(), out.size() * sizeof(float));
  return out;
}

std::map<std::string, TakeIndex> IndexStore::indexTakes() {
  std::map<std::string, TakeIndex> out;
  for (TakeIndex& record : payloads<TakeIndex>(store_.database(), "SELECT payload FROM index_takes", {}))
    out[record.assetID] = std::move(record);
  return out;
}

std::optional<TakeIndex> IndexStore::takeIndex(const std::string& assetID) {
  auto list = payloads<TakeIndex>(store_.database(), "SELECT payload FROM index_takes WHERE asset_id = ?", {assetID});
  if (list.empty()) return std::nullopt;
  return std::move(list.front());
}

void IndexStore::saveTakeIndex(const TakeIndex& record, const std::optional<std::string>& summary) {
  TakeIndex saved = record;
  saved.updatedAt = store::now();
  const Blob bytes = store::payload(saved);
  store_.database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO index_takes (asset_id, payload) VALUES (?, ?)", {saved.assetID, bytes});
    indexEvent(db, summary.value_or("Looked at a take"));
  });
}

std::vector<Shot> IndexStore::shots(const std::optional<std::string>& assetID) {
  if (assetID)
    return payloads<Shot>(store_.database(), "SELECT payload FROM index_shots WHERE asset_id = ? ORDER BY number",
                          {*assetID});
  return payloads<Shot>(store_.database(), "SELECT payload FROM index_shots ORDER BY asset_id, number", {});
}

std::map<std::string, std::vector<float>> IndexStore::featurePrints() {
  auto rows = store_.database().read(
      [](Database& db) { return db.fetchAll("SELECT id, print FROM index_shots WHERE print IS NOT NULL"); });
  std::map<std::string, std::vector<float>> out;
  for (const Row& row : rows) out[row.text("id")] = vector(row.bytes("print"));
  return out;
}

void IndexStore::replaceShots(const std::string& assetID, const std::vector<Shot>& shots,
                              const std::map<std::string, std::vector<float>>& prints) {
  std::vector<Blob> bytes;
  bytes.reserve(shots.size());
  for (const Shot& shot : shots) bytes.push_back(store::payload(shot));
  store_.database().write([&](Database& db) {
    for (const char* table : {"index_shots", "index_screen", "index_vectors", "index_fts"})
      db.execute(std::string("DELETE FROM ") + table + " WHERE asset_id = ?", {assetID});
    for (size_t i = 0; i < shots.size(); ++i) {
      auto print = prints.find(shots[i].id);
      SQLValue printValue = print == prints.end() ? SQLValue() : SQLValue(Blob{blob(print->second)});
      db.execute("INSERT INTO index_shots (id, asset_id, number, payload, print) VALUES (?, ?, ?, ?, ?)",
                 {shots[i].id, assetID, shots[i].number, bytes[i], printValue});
    }
    bump(db);
    indexEvent(db, "Found " + std::to_string(shots.size()) + " shots");
  });
}

void IndexStore::updateShot(const Shot& shot) {
  const Blob bytes = store::payload(shot);
  store_.database().write([&](Database& db) {
    db.execute("UPDATE index_shots SET payload = ? WHERE id = ?", {bytes, shot.id});
    indexEvent(db, "Described a shot");
  });
}

std::vector<IndexSound> IndexStore::sounds(const std::optional<std::string>& assetID) {
  if (assetID)
    return payloads<IndexSound>(store_.database(), "SELECT payload FROM index_sounds WHERE asset_id = ? ORDER BY start",
                                {*assetID});
  return payloads<IndexSound>(store_.database(), "SELECT payload FROM index_sounds ORDER BY asset_id, start", {});
}

void IndexStore::replaceSounds(const std::string& assetID, const std::vector<IndexSound>& sounds) {
  std::vector<Blob> bytes;
  for (const IndexSound& sound : sounds) bytes.push_back(store::payload(sound));
  store_.database().write([&](Database& db) {
    db.execute("DELETE FROM index_sounds WHERE asset_id = ?", {assetID});
    for (size_t i = 0; i < sounds.size(); ++i)
      db.execute("INSERT INTO index_sounds (asset_id, start, payload) VALUES (?, ?, ?)",
                 {assetID, sounds[i].start, bytes[i]});
    indexEvent(db, "Listened to a take");
  });
}

std::vector<ScreenText> IndexStore::screenText(const std::optional<std::string>& assetID) {
  if (assetID)
    return payloads<ScreenText>(store_.database(), "SELECT payload FROM index_screen WHERE asset_id = ? ORDER BY start",
                                {*assetID});
  return payloads<ScreenText>(store_.database(), "SELECT payload FROM index_screen ORDER BY asset_id, start", {});
}

void IndexStore::replaceScreenText(const std::string& assetID, const std::vector<ScreenText>& items) {
  std::vector<Blob> bytes;
  for (const ScreenText& item : items) bytes.push_back(store::payload(item));
  store_.database().write([&](Database& db) {
    db.execute("DELETE FROM index_screen WHERE asset_id = ?", {assetID});
    for (size_t i = 0; i < items.size(); ++i)
      db.execute("INSERT INTO index_screen (asset_id, start, payload) VALUES (?, ?, ?)",
                 {assetID, items[i].start, bytes[i]});
    indexEvent(db, "Read the text on screen");
  });
}

void IndexStore::replaceSearchRows(const std::string& assetID, const std::vector<IndexSearchRow>& rows) {
  store_.database().write([&](Database& db) {
    db.execute("DELETE FROM index_vectors WHERE asset_id = ?", {assetID});
    db.execute("DELETE FROM index_fts WHERE asset_id = ?", {assetID});
    for (const IndexSearchRow& row : rows) {
      db.execute("INSERT INTO index_fts (text, shot_id, asset_id, kind, start) VALUES (?, ?, ?, ?, ?)",
                 {row.text, row.shotID, assetID, kindText(row.kind), row.start});
      if (row.vector)
        db.execute("INSERT INTO index_vectors (shot_id, asset_id, kind, text, start, vector) VALUES (?, ?, ?, ?, ?, ?)",
                   {row.shotID, assetID, kindText(row.kind), row.text, row.start, Blob{blob(*row.vector)}});
    }
    bump(db);
    indexEvent(db, "Made a take searchable");
  });
}

int64_t IndexStore::searchGeneration() {
  return store_.database().read([](Database& db) {
    auto value = db.fetchValue("SELECT value FROM index_meta WHERE key = 'generation'");
    return value ? value->integer() : int64_t(0);
  });
}

std::filesystem::path IndexStore::indexFolder() const {
  return store_.url() / "Index" / "";
}

}  // namespace korvessan
