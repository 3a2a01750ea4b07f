/*
 * Holds the small shared pieces that the store's writers call inside a transaction they have
 * already opened: the clock, revision lookup, document and event rows, and file-system errors.
 * None of the database helpers starts a transaction, so rows written by several calls stand or
 * fall together only if the caller wraps them. A document write fills the state row and its
 * revision row with the same bytes, while event text is redacted on its way in.
 */
#include "core/store/StoreSupport.hpp"

#include "core/support/KorvessanLog.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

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
  // The enum value is the index, so this list must keep the order of RecordTable.
  return sql[static_cast<int>(table)];
}

int64_t currentRevision(Database& db) {
  auto v = db.fetchValue("SELECT revision FROM state WHERE id = 1");
  // A value that isn't an integer also counts as revision 0.
  return v && v->kind() == SQLValue::Kind::integer ? v->integer() : 0;
}

std::string writeDocument(Database& db, int64_t revision, std::string bytes, std::string_view summary,
                          double createdAt) {
  SQLArguments stateRow;
  stateRow.reserve(2);
  stateRow.emplace_back(Blob{std::move(bytes)});
  stateRow.emplace_back(revision);
  db.execute("UPDATE state SET payload = ?, revision = ? WHERE id = 1", stateRow);
  SQLArguments revisionRow;
  revisionRow.reserve(4);
  revisionRow.emplace_back(revision);
  // The update has already run, so the blob can move on from the first row. It lands at index 1,
  // which is where the return takes the bytes back out.
  revisionRow.push_back(std::move(stateRow[0]));
  revisionRow.emplace_back(summary);
  revisionRow.emplace_back(createdAt);
  db.execute("INSERT INTO revisions (revision, payload, summary, created_at) VALUES (?, ?, ?, ?)", revisionRow);
  return std::move(revisionRow[1]).takeBytes();
}

int64_t writeEvent(Database& db, std::string_view kind, int64_t revision, std::string_view summary) {
  db.execute("INSERT INTO events (kind, revision, summary, created_at) VALUES (?, ?, ?, ?)",
             {kind, revision, KorvessanLog::redact(summary), now()});
  // Must directly follow the insert on this connection, or it would give another row's id.
  return db.lastInsertedRowID();
}

void throwFileError(std::string_view what, const std::filesystem::path& path, int err) {
  throw KorvessanError("file_error", fmt::format("Couldn't {} {}: {}.", what, path.string(), std::strerror(err)));
}

std::optional<std::string> oddKind(unsigned mode) {
  if (S_ISREG(mode)) return std::nullopt;
  // True only for a mode read with lstat, because stat follows the link.
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

}  // namespace korvessan::store
