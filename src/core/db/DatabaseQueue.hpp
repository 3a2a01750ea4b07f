#pragma once

// One SQLite connection used serially: every call runs its work alone on the
// connection, in the order the calls arrive. A call made from inside the work
// of another call on the same queue is refused ("database_reentrant") rather
// than left to wait for itself.

#include "core/db/Database.hpp"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

namespace korvessan {

struct DatabaseConfiguration {
  std::chrono::milliseconds busyTimeout{10'000};
  bool readOnly = false;
  // When set, every write checks before it commits that the path still names
  // the file that was opened (same device and inode, never shorter than it
  // was seen); otherwise the write rolls back and this error is thrown. An
  // open connection writes on into a deleted or replaced file without a word.
  // The file's write-ahead log is held to the same check once a write has
  // made it: a log deleted under an open connection takes every later
  // commit into a file no other connection will ever read.
  std::function<KorvessanError()> whenFileReplaced;
  // When set, SQLite finding the file damaged (corrupt, or not a database)
  // is thrown as this error, and from then on every write is refused before
  // it touches the file.
  std::function<KorvessanError()> whenDamaged;
};

class DatabaseQueue {
public:
  // Opens (creating when missing, unless read-only) the database file.
  explicit DatabaseQueue(const std::string& path, DatabaseConfiguration config = {});
  ~DatabaseQueue();
  DatabaseQueue(const DatabaseQueue&) = delete;
  DatabaseQueue& operator=(const DatabaseQueue&) = delete;

  const std::string& path() const { return path_; }

  // Waits for the call running now, checkpoints the write-ahead log into the
  // database file and truncates it, and closes the connection; every later
  // call fails ("database_closed"). The destructor does the same. The log is
  // left as it is when it or the file is no longer the one this connection
  // wrote: another connection may be using the files now at the path.
  void close() noexcept;
  // The file was found damaged by a check of the caller's own: from now on
  // every write is refused (whenDamaged), and closing writes nothing into it.
  void markDamaged();

  // The file's first `count` bytes (fewer when it is shorter) and its size,
  // read through the connection's own handle: closing a second descriptor on
  // the file would drop every SQLite lock this process holds on it, and
  // another process could then take the WAL away from under its writers.
  struct FileStart {
    std::string bytes;
    int64_t size = 0;
  };
  std::optional<FileStart> readFileStart(int count);

  // One BEGIN IMMEDIATE transaction: committed when the work returns, rolled
  // back when it throws (the error then passes through).
  template <class F>
  auto write(F&& work) {
    return run(Mode::write, std::forward<F>(work));
  }
  // The work runs on the connection as it is, with no transaction around it.
  template <class F>
  auto writeWithoutTransaction(F&& work) {
    return run(Mode::plain, std::forward<F>(work));
  }
  // One consistent snapshot; writing inside it fails.
  template <class F>
  auto read(F&& work) {
    return run(Mode::read, std::forward<F>(work));
  }

private:
  enum class Mode { write, plain, read };

  template <class F>
  auto run(Mode mode, F&& work) {
    using R = std::invoke_result_t<F, Database&>;
    if constexpr (std::is_void_v<R>) {
      perform(mode, [&](Database& db) { work(db); });
    } else {
      std::optional<R> out;
      perform(mode, [&](Database& db) { out.emplace(work(db)); });
      return std::move(*out);
    }
  }

  void perform(Mode mode, const std::function<void(Database&)>& work);
  void performOpen(Mode mode, const std::function<void(Database&)>& work);
  // Why the file at the path is no longer the one written, if it is not.
  enum class Harm { none, file, log };
  Harm harm() const;
  void noteFile();
  // Whether the log may be written into the file: it and the file are still
  // the ones this connection wrote, and the file isn't damaged.
  bool mayCheckpoint() const;

  std::string path_;
  std::function<KorvessanError()> whenFileReplaced_;
  std::function<KorvessanError()> whenDamaged_;
  struct FileSeen {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
  };
  std::optional<FileSeen> file_;
  std::optional<FileSeen> log_;
  bool readOnly_ = false;
  bool damaged_ = false;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace korvessan
