#pragma once

// Small pieces every part of the project store shares: the clock, payload
// bytes, the event row and file-system failures as KorvessanError.

#include "core/KorvessanError.hpp"
#include "core/db/Database.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/json/Coding.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::store {

// Seconds since 1970 from the system clock.
double now();

// A stored payload: the JSON of a value with sorted keys and plain slashes. A
// number that is not finite fails ("invalid_number") before any row is written.
// The bytes json::dump writes for `value`, normalising the value in place
// rather than in a copy (a film document is large).
std::string dumpInPlace(JSONValue& value);

template <class T>
Blob payload(const T& value) {
  JSONValue encoded = encode(value);
  return Blob{dumpInPlace(encoded)};
}

// Decodes a stored payload (text or blob bytes).
template <class T>
T decodePayload(const std::string& bytes) {
  return decodeText<T>(bytes);
}

// "SELECT revision FROM state WHERE id = 1", 0 when there is no row.
int64_t currentRevision(Database& db);

// The film document's bytes as its state row and its revision's row, one
// value moved between the two (megabytes, not worth copying); the bytes are
// handed back.
std::string writeDocument(Database& db, int64_t revision, std::string bytes, std::string_view summary,
                          double createdAt);

// Appends one row to the event table and returns its id.
int64_t writeEvent(Database& db, std::string_view kind, int64_t revision, std::string_view summary);

// The tables whose rows are read whole as records; SQL names only these.
enum class RecordTable { cuts, transcripts, jobs };
const char* selectPayloads(RecordTable table);

// Every row of a record table decoded; `raw` gets each row's JSON as stored.
template <class T>
std::vector<T> records(DatabaseQueue& database, RecordTable table, std::vector<JSONValue>* raw = nullptr) {
  auto rows = database.read([&](Database& db) { return db.fetchAll(selectPayloads(table)); });
  std::vector<T> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    JSONValue value = json::parse(row.bytes("payload"));
    out.push_back(decode<T>(value));
    if (raw) raw->push_back(std::move(value));
  }
  return out;
}

// A failure of the file system, as the one error value of the program.
[[noreturn]] void throwFileError(std::string_view what, const std::filesystem::path& path, int err);

// What a file that isn't a plain one is, in words ("a named pipe"); none for
// a plain file.
std::optional<std::string> oddKind(unsigned mode);

}  // namespace korvessan::store
