/*
 * Runs SQL text on an SQLite connection and hands results back as typed values, with each SQLite
 * failure thrown as a DatabaseError. The four calls that take SQL end in one loop, which cuts the
 * text into statements, binds each from a shared argument list and passes its rows to a callback.
 * A callback's answer decides whether the current statement goes on, never whether the next one
 * runs. Rows own copies of their values, so they outlive the statement, and check the storage
 * class only when a column is read.
 */
#include "core/db/Database.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>

namespace korvessan {

namespace {

// Call this right after the failing SQLite call: another call on the connection can replace the
// message, code and errno it reads.
[[noreturn]] void fail(sqlite3* db, int rc, std::string_view sql) {
  // The connection's message belongs to the latest failure; fall back on the
  // code's own text when there is none.
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // The connection's code is finer than rc, but counts only if both share the low byte. With rc 10
  // (SQLITE_IOERR) and 778 (SQLITE_IOERR_WRITE), 778 & 0xff is 10, so 778 is kept; on a mismatch
  // rc wins.
  int code = db ? sqlite3_extended_errcode(db) : rc;
  if ((code & 0xff) != (rc & 0xff)) code = rc;
  throw DatabaseError(code, std::move(message), std::string(sql), db ? sqlite3_system_errno(db) : 0);
}

enum class WriteRefusal { none, full, tooLarge };

// The system's errno is consulted only for an I/O error, as with other codes it may be left over
// from something else. A quota that is used up counts as a full disk.
WriteRefusal refusal(int resultCode, int systemError) {
  const int primary = resultCode & 0xff;
  if (primary == SQLITE_FULL) return WriteRefusal::full;
  if (primary != SQLITE_IOERR) return WriteRefusal::none;
  if (systemError == ENOSPC || systemError == EDQUOT) return WriteRefusal::full;
  if (systemError == EFBIG) return WriteRefusal::tooLarge;
  return WriteRefusal::none;
}

// A refused write is told before anything else; of the rest only busy has a code of its own.
std::string errorCode(int resultCode, int systemError) {
  switch (refusal(resultCode, systemError)) {
    case WriteRefusal::full:
      return "disk_full";
    case WriteRefusal::tooLarge:
      return "file_too_large";
    case WriteRefusal::none:
      break;
  }
  return (resultCode & 0xff) == SQLITE_BUSY ? "database_busy" : "database_error";
}

std::string errorMessage(int resultCode, int systemError, std::string message) {
  switch (refusal(resultCode, systemError)) {
    case WriteRefusal::full:
      return "The disk has no room left for the database, so this change wasn\u2019t saved.";
    case WriteRefusal::tooLarge:
      return "The database can\u2019t grow past the largest file this program may write, so this change wasn\u2019t "
             "saved.";
    case WriteRefusal::none:
      break;
  }
  return message;
}

std::string columnFailure(std::string_view column, std::string_view problem) {
  return fmt::format("Column {} {}.", column, problem);
}

// A prepared statement that finalizes itself.
class Statement {
public:
  // Prepares the first statement in `sql` and moves the caller's view past it: "BEGIN; COMMIT"
  // leaves " COMMIT" there and "BEGIN;" in text_. Nothing is copied, so the SQL text must outlive
  // this object.
  Statement(sqlite3* db, std::string_view& sql) : db_(db) {
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    // The destructor doesn't run when a constructor throws, but SQLite leaves stmt_ null on a
    // failed prepare, so nothing leaks. The error carries all the SQL from this statement on.
    if (rc != SQLITE_OK) fail(db, rc, sql);
    text_ = sql.substr(0, static_cast<size_t>(tail - sql.data()));
    sql.remove_prefix(static_cast<size_t>(tail - sql.data()));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool empty() const { return stmt_ == nullptr; }  // only white space or comments

  // Takes this statement's share of the arguments, starting at `next`, and moves `next` past them.
  // The count is checked before anything is bound: with 3 arguments, `next` at 2 and 2 parameters,
  // the error asks for 1 more.
  void bind(const SQLArguments& args, size_t& next) {
    int count = sqlite3_bind_parameter_count(stmt_);
    if (next + static_cast<size_t>(count) > args.size())
      throw DatabaseError(SQLITE_RANGE,
                          fmt::format("The statement needs {} more arguments than given.",
                                      next + static_cast<size_t>(count) - args.size()),
                          std::string(text_));
    // SQLite numbers parameters from 1, the argument list from 0.
    for (int i = 1; i <= count; ++i) {
      const SQLValue& v = args[next++];
      int rc = SQLITE_OK;
      switch (v.kind()) {
        case SQLValue::Kind::null:
          rc = sqlite3_bind_null(stmt_, i);
          break;
        case SQLValue::Kind::integer:
          rc = sqlite3_bind_int64(stmt_, i, v.integer());
          break;
        case SQLValue::Kind::real:
          rc = sqlite3_bind_double(stmt_, i, v.real());
          break;
        case SQLValue::Kind::text:
          // SQLITE_STATIC makes SQLite read the argument's own bytes without a copy, so the
          // arguments must stay alive and unchanged until the statement is finalized.
          rc = sqlite3_bind_text64(stmt_, i, v.bytes().data(), v.bytes().size(), SQLITE_STATIC, SQLITE_UTF8);
          break;
        case SQLValue::Kind::blob:
          // A zero-length pointer would bind NULL; an empty blob stays a blob.
          rc = v.bytes().empty() ? sqlite3_bind_zeroblob(stmt_, i, 0)
                                 : sqlite3_bind_blob64(stmt_, i, v.bytes().data(), v.bytes().size(), SQLITE_STATIC);
          break;
      }
      if (rc != SQLITE_OK) fail(db_, rc, text_);
    }
  }

  // True while a row is ready.
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc, text_);
  }

  // Copies the names, since SQLite's pointers die with the statement; the rows of one statement
  // then share this single list.
  std::shared_ptr<const std::vector<std::string>> names() {
    auto names = std::make_shared<std::vector<std::string>>();
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) names->emplace_back(sqlite3_column_name(stmt_, i));
    return names;
  }

  std::vector<SQLValue> values() {
    int n = sqlite3_column_count(stmt_);
    std::vector<SQLValue> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // The class is asked per cell, as SQLite columns may mix them, and before the value is read,
      // since reading may convert it.
      switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
          out.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt_, i)));
          break;
        case SQLITE_FLOAT:
          out.emplace_back(sqlite3_column_double(stmt_, i));
          break;
        case SQLITE_TEXT: {
          auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
          // The length comes from SQLite, not from a terminator, so text with a zero byte inside
          // stays whole. It is asked after the text, when it counts UTF-8 bytes.
          out.emplace_back(std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))));
          break;
        }
        case SQLITE_BLOB: {
          auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
          size_t len = static_cast<size_t>(sqlite3_column_bytes(stmt_, i));
          // SQLite returns a null pointer for an empty blob; it becomes an empty Blob, distinct
          // from NULL.
          out.emplace_back(Blob{p ? std::string(p, len) : std::string()});
          break;
        }
        default:
          out.emplace_back(nullptr);
          break;
      }
    }
    return out;
  }

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string_view text_;
};

// Runs every statement of `sql`; `onRow` sees the rows of each.
template <class OnRow>
void runScript(sqlite3* db, std::string_view sql, const SQLArguments& args, OnRow&& onRow) {
  // Runs on across statements: if the first has two parameters, the second starts at args[2].
  size_t next = 0;
  std::string_view rest = sql;
  while (!rest.empty()) {
    // Shortens `rest`, which is what moves the loop forward, even for the empty statement skipped
    // next.
    Statement stmt(db, rest);
    if (stmt.empty()) continue;
    stmt.bind(args, next);
    std::shared_ptr<const std::vector<std::string>> names;
    while (stmt.step()) {
      if (!names) names = stmt.names();
      // Ends this statement only; the script's later statements still run.
      if (!onRow(names, stmt.values())) break;
    }
  }
  // The total is known only after the last statement, so the script has already run when this
  // throws. In a DatabaseQueue write the exception rolls its changes back.
  if (next != args.size())
    throw DatabaseError(SQLITE_RANGE, fmt::format("{} arguments were given but the SQL uses {}.", args.size(), next),
                        std::string(sql));
}

}  // namespace

DatabaseError::DatabaseError(int resultCode, std::string message, std::string sql, int systemError)
    : KorvessanError(errorCode(resultCode, systemError), errorMessage(resultCode, systemError, std::move(message))),
      resultCode_(resultCode),
      sql_(std::move(sql)) {}

// Compares the low byte, so extended forms count too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff
// is 5, SQLITE_BUSY.
bool DatabaseError::isBusy() const noexcept {
  return primaryCode() == SQLITE_BUSY;
}

// --- Row --------------------------------------------------------------------

int Row::indexOf(std::string_view column) const {
  // Names must match exactly, case included. When two columns share a name the first is found; the
  // other is reachable by index through at().
  for (size_t i = 0; i < names_->size(); ++i)
    if ((*names_)[i] == column) return static_cast<int>(i);
  return -1;
}

// The reference points into this row and is valid only as long as the row is.
const SQLValue& Row::value(std::string_view column) const {
  int i = indexOf(column);
  if (i < 0) throw KorvessanError("database_column", columnFailure(column, "is not in the result"));
  return values_[static_cast<size_t>(i)];
}

std::optional<int64_t> Row::optionalInteger(std::string_view column) const {
  const SQLValue& v = value(column);
  if (v.isNull()) return std::nullopt;
  // A REAL is refused even when it holds a whole number; nothing is converted here.
  if (v.kind() != SQLValue::Kind::integer)
    throw KorvessanError("database_column", columnFailure(column, "does not hold an integer"));
  return v.integer();
}

std::optional<double> Row::optionalReal(std::string_view column) const {
  const SQLValue& v = value(column);
  if (v.isNull()) return std::nullopt;
  // Integers beyond 2^53 in size may be rounded by this conversion.
  if (v.kind() == SQLValue::Kind::integer) return static_cast<double>(v.integer());
  if (v.kind() != SQLValue::Kind::real)
    throw KorvessanError("database_column", columnFailure(column, "does not hold a number"));
  return v.real();
}

std::optional<std::string> Row::optionalText(std::string_view column) const {
  const SQLValue& v = value(column);
  if (v.isNull()) return std::nullopt;
  if (v.kind() != SQLValue::Kind::text)
    throw KorvessanError("database_column", columnFailure(column, "does not hold text"));
  return v.bytes();
}

std::optional<std::string> Row::optionalBytes(std::string_view column) const {
  const SQLValue& v = value(column);
  if (v.isNull()) return std::nullopt;
  if (v.kind() != SQLValue::Kind::blob && v.kind() != SQLValue::Kind::text)
    throw KorvessanError("database_column", columnFailure(column, "does not hold bytes"));
  return v.bytes();
}

namespace {
// Only NULL is left to refuse here: a missing column or a wrong storage class has already thrown
// in the optional reader.
template <class T>
T required(std::optional<T> v, std::string_view column) {
  if (!v) throw KorvessanError("database_column", columnFailure(column, "is NULL"));
  return std::move(*v);
}
}  // namespace

int64_t Row::integer(std::string_view c) const {
  return required(optionalInteger(c), c);
}
double Row::real(std::string_view c) const {
  return required(optionalReal(c), c);
}
std::string Row::text(std::string_view c) const {
  return required(optionalText(c), c);
}
std::string Row::bytes(std::string_view c) const {
  return required(optionalBytes(c), c);
}

// --- Database ---------------------------------------------------------------

void Database::execute(std::string_view sql, const SQLArguments& args) {
  runScript(db_, sql, args, [](auto&, auto&&) { return true; });
}

std::vector<Row> Database::fetchAll(std::string_view sql, const SQLArguments& args) {
  std::vector<Row> rows;
  // Rows of several statements land in one list in script order, each with its own statement's
  // column names.
  runScript(db_, sql, args, [&](const auto& names, std::vector<SQLValue>&& values) {
    rows.emplace_back(names, std::move(values));
    return true;
  });
  return rows;
}

std::optional<Row> Database::fetchOne(std::string_view sql, const SQLArguments& args) {
  std::optional<Row> row;
  runScript(db_, sql, args, [&](const auto& names, std::vector<SQLValue>&& values) {
    // Keeps the first row of the first statement that yields any. If the first of two SELECTs is
    // empty, the row comes from the second; if both have rows, the second is still stepped once
    // and its row dropped.
    if (!row) row.emplace(names, std::move(values));
    return false;
  });
  return row;
}

std::optional<SQLValue> Database::fetchValue(std::string_view sql, const SQLArguments& args) {
  auto row = fetchOne(sql, args);
  if (!row || row->size() == 0 || row->at(0).isNull()) return std::nullopt;
  return row->at(0);
}

int64_t Database::lastInsertedRowID() const {
  return sqlite3_last_insert_rowid(db_);
}
// Counts the rows of the latest finished INSERT, UPDATE or DELETE on this connection, so read it
// before running another.
int64_t Database::changes() const {
  return sqlite3_changes64(db_);
}
// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, so 0 means a transaction is
// open.
bool Database::inTransaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

}  // namespace korvessan
