#pragma once

// SQLite's own files under a counting layer, for tests of what a store does
// to its film's files: the database file's writes, once armed, are let
// through up to a count and then fail as a full disk does or end the
// process as a kill does; the log's reads are counted.

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdint>

namespace korvessan::testing {

enum class Then { fail, kill };

struct CountedState {
  std::atomic<bool> armed{false};
  std::atomic<int> left{0};
  std::atomic<Then> then{Then::fail};
  std::atomic<int64_t> logBytesRead{0};
  // SQLite's own methods: the log's are another set, without locks.
  const sqlite3_io_methods* realDatabase = nullptr;
  const sqlite3_io_methods* realLog = nullptr;
  sqlite3_io_methods database{};
  sqlite3_io_methods log{};
  sqlite3_vfs vfs{};
};

inline CountedState& counted() {
  static CountedState state;
  return state;
}

inline int countedWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  CountedState& c = counted();
  if (c.armed && c.left-- <= 0) {
    if (c.then == Then::kill) ::raise(SIGKILL);
    return SQLITE_FULL;
  }
  return c.realDatabase->xWrite(file, data, amount, offset);
}

inline int countedRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  counted().logBytesRead += amount;
  return counted().realLog->xRead(file, data, amount, offset);
}

inline int countedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* unix = sqlite3_vfs_find("unix");
  const int rc = unix->xOpen(unix, name, file, flags, outFlags);
  CountedState& c = counted();
  if (rc != SQLITE_OK || !file->pMethods || !(flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) return rc;
  if (flags & SQLITE_OPEN_MAIN_DB) {
    if (!c.realDatabase) {
      c.realDatabase = file->pMethods;
      c.database = *file->pMethods;
      c.database.xWrite = countedWrite;
    }
    if (file->pMethods == c.realDatabase) file->pMethods = &c.database;
  } else {
    if (!c.realLog) {
      c.realLog = file->pMethods;
      c.log = *file->pMethods;
      c.log.xRead = countedRead;
    }
    if (file->pMethods == c.realLog) file->pMethods = &c.log;
  }
  return rc;
}

// Every connection opened while one lives goes through the counting layer.
struct CountedFiles {
  CountedFiles() {
    CountedState& c = counted();
    c.vfs = *sqlite3_vfs_find("unix");
    c.vfs.zName = "counted";
    c.vfs.xOpen = countedOpen;
    sqlite3_vfs_register(&c.vfs, 1);
  }
  ~CountedFiles() {
    counted().armed = false;
    sqlite3_vfs_unregister(&counted().vfs);
    sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1);
  }
  CountedFiles(const CountedFiles&) = delete;
  CountedFiles& operator=(const CountedFiles&) = delete;
  // The database file's next `let` writes pass; each after them `then`.
  void arm(int let, Then then) {
    counted().left = let;
    counted().then = then;
    counted().armed = true;
  }
  void disarm() { counted().armed = false; }
  int64_t logBytesRead() const { return counted().logBytesRead; }
};

}  // namespace korvessan::testing
