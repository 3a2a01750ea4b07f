#include "core/store/StoreSupport.hpp"

#include "core/support/KorvessanLog.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstring>

namespace korvessan::store {

std::string dumpInPlace(JSONValue& value) {
  return json::dumpInPlace(value);
}

double now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

const char* selectPayloads(RecordTable table) {
  static constexpr const char* sql[] = {"SELECT payload FROM cuts", "SELECT payload FROM transcripts",
                                        "SELECT payload FROM jobs"};
  return sql[static_cast<int>(table)];
}

int64_t currentRevision(Database& db) {
  auto v = db.fetchValue("SELECT revision FROM state WHERE id = 1");
  return v && v->kind() == SQLValue::Kind::integer ? v->integer() : 0;
}

int64_t writeEvent(Database& db, std::string_view kind, int64_t revision, std::string_view summary) {
  db.execute("INSERT INTO events (kind, revision, summary, created_at) VALUES (?, ?, ?, ?)",
             {kind, revision, KorvessanLog::redact(summary), now()});
  return db.lastInsertedRowID();
}

void throwFileError(std::string_view what, const std::filesystem::path& path, int err) {
  throw KorvessanError("file_error", fmt::format("Couldn't {} {}: {}.", what, path.string(), std::strerror(err)));
}

}  // namespace korvessan::store
