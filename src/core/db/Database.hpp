#pragma once

// A small layer over the SQLite C API. `Database` is the access handed to the
// work of one call of a `DatabaseQueue`; it runs SQL with positional
// arguments and reads rows by column name.

#include "core/KorvessanError.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvessan {

// An error reported by SQLite. The extended result code is kept so callers can
// tell a busy database (after the busy timeout) from anything else; the
// message is SQLite's own sentence ("database is locked"), but for a write
// the disk had no room for ("disk_full") or that a file size limit refused
// ("file_too_large"), told by the system's error behind it.
class DatabaseError : public KorvessanError {
public:
  DatabaseError(int resultCode, std::string message, std::string sql = {}, int systemError = 0);
  int resultCode() const noexcept { return resultCode_; }  // extended
  int primaryCode() const noexcept { return resultCode_ & 0xff; }
  bool isBusy() const noexcept;
  const std::string& sql() const noexcept { return sql_; }

private:
  int resultCode_;
  std::string sql_;
};

// Bytes stored as a BLOB (payloads, requests); text binds as TEXT.
struct Blob {
  std::string bytes;
};

// One SQL value: a bound argument or a fetched column.
class SQLValue {
public:
  enum class Kind { null, integer, real, text, blob };

  SQLValue() = default;
  SQLValue(std::nullptr_t) {}
  SQLValue(std::nullopt_t) {}
  SQLValue(int v) : kind_(Kind::integer), integer_(v) {}
  SQLValue(long v) : kind_(Kind::integer), integer_(v) {}
  SQLValue(long long v) : kind_(Kind::integer), integer_(v) {}
  SQLValue(bool v) : kind_(Kind::integer), integer_(v ? 1 : 0) {}
  SQLValue(double v) : kind_(Kind::real), real_(v) {}
  SQLValue(std::string v) : kind_(Kind::text), bytes_(std::move(v)) {}
  SQLValue(std::string_view v) : kind_(Kind::text), bytes_(v) {}
  SQLValue(const char* v) : kind_(Kind::text), bytes_(v) {}
  SQLValue(Blob v) : kind_(Kind::blob), bytes_(std::move(v.bytes)) {}
  template <class T>
  SQLValue(const std::optional<T>& v) {
    if (v) *this = SQLValue(*v);
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  const std::string& bytes() const { return bytes_; }  // text or blob
  // The text or blob, moved out once its statement is done with it.
  std::string takeBytes() && {
    kind_ = Kind::null;
    return std::move(bytes_);
  }

private:
  Kind kind_ = Kind::null;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string bytes_;
};

using SQLArguments = std::vector<SQLValue>;

// A fetched row, read by column name. Reading a NULL where a value is
// required, or a value of another storage class, fails with
// "database_column" naming the column.
class Row {
public:
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<SQLValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  bool has(std::string_view column) const { return indexOf(column) >= 0; }
  const SQLValue& value(std::string_view column) const;
  const SQLValue& at(size_t index) const { return values_.at(index); }
  size_t size() const { return values_.size(); }

  int64_t integer(std::string_view column) const;
  double real(std::string_view column) const;  // an INTEGER column reads as a number too
  std::string text(std::string_view column) const;
  std::string bytes(std::string_view column) const;  // a BLOB, or the bytes of a TEXT
  std::optional<int64_t> optionalInteger(std::string_view column) const;
  std::optional<double> optionalReal(std::string_view column) const;
  std::optional<std::string> optionalText(std::string_view column) const;
  std::optional<std::string> optionalBytes(std::string_view column) const;

private:
  int indexOf(std::string_view column) const;
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SQLValue> values_;
};

class Database {
public:
  // Runs SQL text, one statement or a script of several; the arguments are
  // bound in order across the statements, each taking as many as it has
  // parameters. Every argument must be used.
  void execute(std::string_view sql, const SQLArguments& args = {});
  std::vector<Row> fetchAll(std::string_view sql, const SQLArguments& args = {});
  std::optional<Row> fetchOne(std::string_view sql, const SQLArguments& args = {});
  // The first column of the first row; absent when there is no row or it is NULL.
  std::optional<SQLValue> fetchValue(std::string_view sql, const SQLArguments& args = {});
  int64_t lastInsertedRowID() const;
  int64_t changes() const;
  bool inTransaction() const;

  sqlite3* handle() const { return db_; }

private:
  friend class DatabaseQueue;
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace korvessan
