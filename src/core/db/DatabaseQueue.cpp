#include "core/db/DatabaseQueue.hpp"

#include "core/support/ProcessEnding.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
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

bool damage(const DatabaseError& e) {
  return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
}

// A call runs on its caller's thread, and so does SQLite's busy handler
// inside it: when the current wait began, and whether the ending cut it short.
thread_local std::chrono::steady_clock::time_point busySince;
thread_local bool busyGivenUp = false;

// SQLite's busy handler, waiting up to a limit of real time: SQLite's own
// counts the sleeps it meant, which signals cut short. Its argument holds
// the limit in milliseconds and whether the process's ending (ProcessEnding)
// gives the wait up at once: with another process holding the lock, an
// ending would otherwise wait the limit once for each call still queued.
void* busyLimit(std::chrono::milliseconds limit, bool givenUpByEnding) {
  const intptr_t ms = std::clamp<int64_t>(limit.count(), 0, INT32_MAX);
  return reinterpret_cast<void*>(ms << 1 | intptr_t(givenUpByEnding));
}

int waitWhileBusy(void* limit, int count) {
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) busySince = now;
  const intptr_t packed = reinterpret_cast<intptr_t>(limit);
  if ((packed & 1) && ProcessEnding::waitsGivenUp()) {
    busyGivenUp = true;
    return 0;
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::milliseconds(packed >> 1) - (now - busySince));
  if (left.count() <= 0) return 0;
  // SQLite's own first steps, then short ones, so an ending is seen soon.
  constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25};
  constexpr int last = int(std::size(steps)) - 1;
  const std::chrono::milliseconds step(steps[std::min(count, last)]);
  std::this_thread::sleep_for(std::min(step, left));
  return 1;
}

KorvessanError endingRefusal(bool writing) {
  return KorvessanError(ProcessEnding::refusedCode, writing ? "Korvessan is closing, so this change wasn’t saved."
                                                            : "Korvessan is closing, so this wasn’t read.");
}

}  // namespace

DatabaseQueue::DatabaseQueue(const std::string& path, DatabaseConfiguration config)
    : path_(path),
      whenFileReplaced_(std::move(config.whenFileReplaced)),
      whenDamaged_(std::move(config.whenDamaged)),
      readOnly_(config.readOnly) {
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
  sqlite3_busy_handler(db_, waitWhileBusy, busyLimit(config.busyTimeout, true));
  if (whenFileReplaced_) noteFile();
}

std::optional<DatabaseQueue::FileStart> DatabaseQueue::readFileStart(int count) {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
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

namespace {
std::optional<struct stat> statOf(const std::string& path) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return std::nullopt;
  return now;
}
}  // namespace

void DatabaseQueue::noteFile() {
  auto now = statOf(path_);
  if (!now) return;
  if (!file_ || file_->device != now->st_dev || file_->inode != now->st_ino)
    file_ = FileSeen{now->st_dev, now->st_ino, now->st_size};
  else
    file_->size = std::max(file_->size, now->st_size);
  // The log is there from a film's first write in WAL mode until its last
  // connection closes; checkpoints only ever shorten it in place.
  if (auto log = statOf(path_ + "-wal")) log_ = FileSeen{log->st_dev, log->st_ino, 0};
}

DatabaseQueue::Harm DatabaseQueue::harm() const {
  auto now = statOf(path_);
  if (!now) return Harm::file;
  // Never seen yet (opened before the file was made): this file is the one.
  if (!file_) return Harm::none;
  // SQLite only ever lengthens the file it writes; a shorter one was cut.
  if (file_->device != now->st_dev || file_->inode != now->st_ino || now->st_size < file_->size) return Harm::file;
  if (!log_) return Harm::none;
  auto log = statOf(path_ + "-wal");
  if (!log || log->st_dev != log_->device || log->st_ino != log_->inode) return Harm::log;
  return Harm::none;
}

bool DatabaseQueue::mayCheckpoint() const {
  return !readOnly_ && !damaged_ && (!whenFileReplaced_ || harm() == Harm::none);
}

void DatabaseQueue::close() noexcept {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  if (mayCheckpoint()) {
    // Bounded: a reader of another process that holds the log back makes the
    // checkpoint partial, never the ending wait long for it.
    sqlite3_busy_handler(db_, waitWhileBusy, busyLimit(std::chrono::seconds(2), false));
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  } else {
    // SQLite's own checkpoint at the last close would write the log into a
    // damaged file, or into one another connection may own now, and delete
    // the log at the path.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void DatabaseQueue::markDamaged() {
  std::lock_guard lock(mutex_);
  damaged_ = true;
}

DatabaseQueue::~DatabaseQueue() {
  close();
}

void DatabaseQueue::perform(Mode mode, const std::function<void(Database&)>& work) {
  if (std::find(activeQueues.begin(), activeQueues.end(), this) != activeQueues.end())
    throw KorvessanError("database_reentrant",
                         "A database call was made from inside another call on the same "
                         "connection.");
  std::lock_guard lock(mutex_);
  if (!db_) throw KorvessanError("database_closed", "The database at " + path_ + " was closed as the program ended.");
  if (damaged_ && mode != Mode::read && whenDamaged_) throw whenDamaged_();
  // A write still queued when the ending began is never begun.
  if (mode != Mode::read && ProcessEnding::begun()) throw endingRefusal(true);
  ActiveMark mark(this);
  busyGivenUp = false;
  try {
    performOpen(mode, work);
  } catch (const DatabaseError& e) {
    if (busyGivenUp && e.primaryCode() == SQLITE_BUSY) throw endingRefusal(mode != Mode::read);
    if (!whenDamaged_ || !damage(e)) throw;
    damaged_ = true;
    throw whenDamaged_();
  }
}

void DatabaseQueue::performOpen(Mode mode, const std::function<void(Database&)>& work) {
  Database db(db_);
  switch (mode) {
    case Mode::plain:
      work(db);
      return;
    case Mode::write:
      runSQL(db_, "BEGIN IMMEDIATE");
      try {
        work(db);
        if (whenFileReplaced_) {
          if (Harm found = harm(); found != Harm::none) {
            rollbackQuietly(db_);
            // The database is still the film's: what the lost log held is
            // saved into it, from the log this connection still has open.
            if (found == Harm::log)
              sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            throw whenFileReplaced_();
          }
        }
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
