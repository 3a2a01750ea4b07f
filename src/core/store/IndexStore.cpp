/*
 * Stores what has been learned about the footage: take records, shots, sounds, text on screen,
 * search rows and watched ranges. The replace calls encode or take a complete list for one asset,
 * then delete its old rows and insert the new ones in a single write access. Replacing shots also
 * drops the screen text and search rows, so those must be filled in after the shots. Changes that
 * remove or rewrite search rows raise a generation number, by which a reader can tell that rows it
 * holds in memory are out of date. Decoding is done after the database access has ended.
 */
#include "core/store/IndexStore.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/StoreSupport.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <bit>
#include <cstring>

namespace korvessan {

namespace {

static_assert(std::endian::native == std::endian::little, "vector blobs are stored as the machine's floats");

// Index work makes no revision of the film, so its events carry the current one.
void indexEvent(Database& db, const std::string& summary) {
  store::writeEvent(db, "index.updated", store::currentRevision(db), summary);
}

// The first call stores 1 and later calls add 1. It must run in the same write access as the
// change to the search rows, or a reader could pair new rows with an old number.
void bump(Database& db) {
  db.execute(
      "INSERT INTO index_meta (key, value) VALUES ('generation', 1) "
      "ON CONFLICT(key) DO UPDATE SET value = value + 1");
}

// The SQL must give a column named payload. Rows are fetched inside the read and decoded after it,
// so slow decoding doesn't hold the database.
template <class T>
std::vector<T> payloads(DatabaseQueue& database, const std::string& sql, const SQLArguments& args) {
  auto rows = database.read([&](Database& db) { return db.fetchAll(sql, args); });
  std::vector<T> out;
  out.reserve(rows.size());
  for (const Row& row : rows) out.push_back(store::decodePayload<T>(row.bytes("payload")));
  return out;
}

bool letterOrNumber(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// The runs of letters and numbers of a word, in order.
std::vector<std::string> pieces(std::string_view word) {
  // "well-known" gives "well" and "known", "4K!" gives "4K", and a word of punctuation alone gives
  // an empty list.
  std::vector<std::string> out;
  std::string piece;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(word.size());
  while (i < length) {
    const int32_t at = i;
    UChar32 c;
    // Moves i past one whole code point and makes c negative for malformed UTF-8, which then
    // separates pieces like punctuation. `at` keeps the start, so the original bytes can be
    // copied.
    U8_NEXT(word.data(), i, length, c);
    if (c >= 0 && letterOrNumber(c)) {
      piece.append(word.data() + at, static_cast<size_t>(i - at));
    } else if (!piece.empty()) {
      out.push_back(std::move(piece));
      // A moved-from string has no promised contents, so it is emptied before the next piece.
      piece.clear();
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

}  // namespace

std::string IndexStore::blob(const std::vector<float>& vector) {
  std::string bytes(vector.size() * sizeof(float), '\0');
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!vector.empty()) std::memcpy(bytes.data(), vector.data(), bytes.size());
  return bytes;
}

std::vector<float> IndexStore::vector(const std::string& blob) {
  // The count is rounded down, so bytes that don't fill a float are dropped: 12 bytes give 3
  // floats, 10 give 2. The copy also avoids reading floats from a string that may not be aligned
  // for them.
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
  // The time is set on a copy, so the caller's record keeps its old one.
  TakeIndex saved = record;
  saved.updatedAt = store::now();
  const Blob bytes = store::payload(saved);
  store_.database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO index_takes (asset_id, payload) VALUES (?, ?)", {saved.assetID, bytes});
    indexEvent(db, summary.value_or("Looked at a take"));
  });
}

void IndexStore::clearIndex(const std::string& assetID) {
  store_.database().write([&](Database& db) {
    for (const char* table :
         {"index_takes", "index_shots", "index_sounds", "index_screen", "index_vectors", "index_fts"})
      db.execute(std::string("DELETE FROM ") + table + " WHERE asset_id = ?", {assetID});
    bump(db);
    indexEvent(db, "Cleared a take's index");
  });
}

Shot IndexStore::shot(const std::string& id) {
  auto list = payloads<Shot>(store_.database(), "SELECT payload FROM index_shots WHERE id = ?", {id});
  // Unlike takeIndex, an unknown ID is an error here and not an empty result.
  if (list.empty()) throw KorvessanError("shot_not_found", "Shot " + id + " not found.");
  return std::move(list.front());
}

std::vector<Shot> IndexStore::shots(const std::optional<std::string>& assetID) {
  if (assetID)
    return payloads<Shot>(store_.database(), "SELECT payload FROM index_shots WHERE asset_id = ? ORDER BY number",
                          {*assetID});
  return payloads<Shot>(store_.database(), "SELECT payload FROM index_shots ORDER BY asset_id, number", {});
}

std::map<std::string, std::vector<float>> IndexStore::featurePrints() {
  // Shots stored without a print are absent from the map, so callers must not expect an entry for
  // every shot.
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
  // Encoded before the write begins, so a shot that can't be encoded fails before any old row is
  // deleted.
  for (const Shot& shot : shots) bytes.push_back(store::payload(shot));
  store_.database().write([&](Database& db) {
    // Search rows carry shot IDs that the new shots may not have, so they go with the old shots.
    // Sounds hold no shot ID and stay.
    for (const char* table : {"index_shots", "index_screen", "index_vectors", "index_fts"})
      db.execute(std::string("DELETE FROM ") + table + " WHERE asset_id = ?", {assetID});
    for (size_t i = 0; i < shots.size(); ++i) {
      auto print = prints.find(shots[i].id);
      // A shot with no entry in prints gets NULL, which featurePrints leaves out; an entry with an
      // empty vector is stored as an empty blob.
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
    // Only the payload changes. The asset, number and print columns keep their values, so a
    // different number inside the payload doesn't move the shot in the order of shots(). The
    // search rows keep their old text until replaceSearchRows runs.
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
    // The list replaces all of the asset's sounds, so an empty one clears them. The generation
    // stays as it is, since no search row changes.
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
    // Replaces the stored screen text only; making it searchable is a separate step through
    // replaceSearchRows.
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
    // Every row becomes searchable by word, but only those with a vector also go into
    // index_vectors. Both tables get the same shot, kind, text and start, so a match from either
    // leads to the same place.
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

std::vector<IndexSearchRow> IndexStore::searchVectors() {
  auto rows = store_.database().read([](Database& db) {
    return db.fetchAll("SELECT shot_id, asset_id, kind, text, start, vector FROM index_vectors");
  });
  std::vector<IndexSearchRow> out;
  out.reserve(rows.size());
  for (const Row& row : rows)
    out.push_back({row.text("shot_id"), row.text("asset_id"), searchKindOf(row.text("kind")), row.text("text"),
                   row.real("start"), vector(row.bytes("vector"))});
  return out;
}

std::vector<IndexStore::WordMatch> IndexStore::searchWord(std::string_view word,
                                                          std::optional<IndexSearchRow::Kind> kind) {
  const std::vector<std::string> parts = pieces(word);
  // A word without letters or numbers would make an empty phrase, so it matches nothing and no
  // query is run.
  if (parts.empty()) return {};
  // "well-known" becomes text:"wellknown" OR text:"well known", which finds the word written as
  // one or as two neighbouring words. A word of one piece needs only the first form.
  std::string joined, spaced;
  for (size_t i = 0; i < parts.size(); ++i) {
    joined += parts[i];
    spaced += (i ? " " : "") + parts[i];
  }
  // Neither text holds a quote, so neither needs escaping.
  std::string match = "text:\"" + joined + "\"";
  if (parts.size() > 1) match += " OR text:\"" + spaced + "\"";
  // bm25 gives lower numbers to better matches. The query has no ORDER BY, so ranking the results
  // is left to the caller.
  auto rows = store_.database().read([&](Database& db) {
    return db.fetchAll(
        "SELECT text, shot_id, asset_id, kind, start, bm25(index_fts) AS rank FROM index_fts "
        "WHERE index_fts MATCH ? LIMIT 5000",
        {match});
  });
  std::vector<WordMatch> out;
  for (const Row& row : rows) {
    const IndexSearchRow::Kind rowKind = searchKindOf(row.optionalText("kind").value_or(""));
    if (kind && rowKind != *kind) continue;
    out.push_back({{row.optionalText("shot_id").value_or(""), row.optionalText("asset_id").value_or(""), rowKind,
                    row.optionalText("text").value_or(""), row.optionalReal("start").value_or(0), std::nullopt},
                   row.optionalReal("rank").value_or(0)});
  }
  return out;
}

int64_t IndexStore::searchGeneration() {
  return store_.database().read([](Database& db) {
    auto value = db.fetchValue("SELECT value FROM index_meta WHERE key = 'generation'");
    // Zero means that nothing has raised the generation in this film yet.
    return value ? value->integer() : int64_t(0);
  });
}

std::vector<WatchedRange> IndexStore::watchedRanges(double since) {
  auto rows = store_.database().read([&](Database& db) {
    // The limit is inclusive, and ordering by the growing ID gives the ranges in the order they
    // were recorded.
    return db.fetchAll("SELECT revision, start, end, created_at FROM index_watched WHERE created_at >= ? ORDER BY id",
                       {since});
  });
  std::vector<WatchedRange> out;
  out.reserve(rows.size());
  for (const Row& row : rows)
    out.push_back({row.integer("revision"), row.real("start"), row.real("end"), row.real("created_at")});
  return out;
}

void IndexStore::recordWatched(int64_t revision, double start, double end) {
  // Taken before the write, so time spent waiting for the database doesn't shift it.
  const double at = store::now();
  store_.database().write([&](Database& db) {
    db.execute("INSERT INTO index_watched (revision, start, end, created_at) VALUES (?, ?, ?, ?)",
               {revision, start, end, at});
  });
}

double IndexStore::lookingSpend() {
  double total = 0;
  // A take without a recorded spend counts as 0: spends of 0.2, none and 0.3 add up to 0.5.
  // clearIndex deletes the take's record, so its spend leaves the total too.
  for (const auto& [id, record] : indexTakes()) total += record.spend.value_or(0);
  return total;
}

std::filesystem::path IndexStore::indexFolder() const {
  // The empty last part makes the path end in a separator, as in "film/Index/".
  return store_.url() / "Index" / "";
}

}  // namespace korvessan
