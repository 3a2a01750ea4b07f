#include "core/db/DatabaseQueue.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace korvessan {

namespace {

// The queues whose work this thread is running now, to refuse re-entry.
thread_local std::vector<const DatabaseQueue*> activeQueues;

struct ActiveMark {
  explicit ActiveMark(const DatabaseQueue* q) : queue(q) { activeQueues.push_back(q); }
  ~ActiveMark() {
    auto it = std::find(activeQueues.rbegin(), activeQueues.rend(), queue);
    if (it != activeQueues.rend()) activeQueues.erase(std::next(it).base());
  }
  const DatabaseQueue* queue;
};

void runSQL(sqlite3* db, const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    int code = sqlite3_extended_errcode(db);
    if ((code & 0xff) != (rc & 0xff)) code = rc;
    throw DatabaseError(code, std::move(text), sql);
  }
}

// Ends a transaction that the work left open after a failure; a rollback
// error must not hide the failure that caused it.
void rollbackQuietly(sqlite3* db) {
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

DatabaseQueue::DatabaseQueue(const std::string& path, DatabaseConfiguration config)
    : path_(path), whenFileReplaced_(std::move(config.whenFileReplaced)) {
  int flags =
      SQLITE_OPEN_NOMUTEX | (config.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DatabaseError(rc, std::move(message));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(config.busyTimeout.count()));
  if (whenFileReplaced_) noteFile();
}

std::optional<DatabaseQueue::FileStart> DatabaseQueue::readFileStart(int count) {
  std::lock_guard lock(mutex_);
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return std::nullopt;
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return std::nullopt;
  std::string bytes(static_cast<size_t>(std::clamp<sqlite3_int64>(size, 0, count)), '\0');
  if (!bytes.empty()) {
    int rc = file->pMethods->xRead(file, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return std::nullopt;
  }
  return FileStart{std::move(bytes), size};
}

void DatabaseQueue::noteFile() {
  struct stat now {};
  if (::stat(path_.c_str(), &now) != 0) return;
  if (!file_ || file_->device != now.st_dev || file_->inode != now.st_ino)
    file_ = FileSeen{now.st_dev, now.st_ino, now.st_size};
  else
    file_->size = std::max(file_->size, now.st_size);
}

void DatabaseQueue::checkFile() {
  if (!whenFileReplaced_) return;
  struct stat now {};
  if (::stat(path_.c_str(), &now) != 0) throw whenFileReplaced_();
  // Never seen yet (opened before the file was made): this file is the one.
  if (!file_) return;
  // SQLite only ever lengthens the file it writes; a shorter one was cut.
  if (file_->device != now.st_dev || file_->inode != now.st_ino || now.st_size < file_->size) throw whenFileReplaced_();
}

DatabaseQueue::~DatabaseQueue() {
  sqlite3_close_v2(db_);
}

void DatabaseQueue::perform(Mode mode, const std::function<void(Database&)>& work) {
  if (std::find(activeQueues.begin(), activeQueues.end(), this) != activeQueues.end())
    throw KorvessanError("database_reentrant",
                         "A database call was made from inside another call on the same "
                         "connection.");
  std::lock_guard lock(mutex_);
  ActiveMark mark(this);
  Database db(db_);
  switch (mode) {
    case Mode::plain:
      work(db);
      return;
    case Mode::write:
      runSQL(db_, "BEGIN IMMEDIATE");
      try {
        work(db);
        checkFile();
        runSQL(db_, "COMMIT");
      } catch (...) {
        rollbackQuietly(db_);
        throw;
      }
      if (whenFileReplaced_) noteFile();
      return;
    case Mode::read:
      // query_only makes any write inside the snapshot fail with SQLITE_READONLY.
      runSQL(db_, "BEGIN DEFERRED");
      try {
        runSQL(db_, "PRAGMA query_only = 1");
        work(db);
        runSQL(db_, "PRAGMA query_only = 0");
        runSQL(db_, "COMMIT");
      } catch (...) {
        sqlite3_exec(db_, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
        rollbackQuietly(db_);
        throw;
      }
      return;
  }
}

}  // namespace korvessan
