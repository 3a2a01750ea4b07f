#pragma once

// One SQLite connection used serially: every call runs its work alone on the
// connection, in the order the calls arrive. A call made from inside the work
// of another call on the same queue is refused ("database_reentrant") rather
// than left to wait for itself.

#include "core/db/Database.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>

struct sqlite3_file;

namespace korvessan {

struct DatabaseConfiguration {
  std::chrono::milliseconds busyTimeout{10'000};
  bool readOnly = false;
  // When set, the connection holds its files to the ones it opened: before
  // each write and after it (before its commit), and before any checkpoint,
  // the path must still name the database file that was opened (same device
  // and inode, never shorter than it was seen), its `-wal` and `-shm` the ones
  // the connection uses, and the log must hold every frame its index counts,
  // under the header the index names. When they don't, what the connection
  // still holds is saved into the database file where that can be done
  // safely, a broken log is never checkpointed, the connection is closed and
  // this error is thrown, now and by every later call; the holder opens the
  // film again. Reads are held to the `-wal` and `-shm` the same way, since a
  // connection reading through another's log or index reads garbage.
  std::function<KorvessanError()> whenFileReplaced;
  // When set, thrown in its place when what was met was only the index
  // (`-shm`) cut short: nothing of the film is gone, SQLite reads the index
  // anew from the log, and the holder's next opening writes again.
  std::function<KorvessanError()> whenIndexCut;
  // Run before each write's transaction and before the close's checkpoint:
  // what the holder keeps beside the database (it swallows its own
  // failures).
  std::function<void()> beforeWriting;
  // When set, SQLite finding the file damaged (corrupt, or not a database)
  // is thrown as this error, and from then on every write is refused before
  // it touches the file.
  std::function<KorvessanError()> whenDamaged;
};

// Told when a thread's wait on another begins and when it ends: the pool
// the thread runs a call for, which lends the call's place meanwhile.
class WaitListener {
public:
  virtual ~WaitListener() = default;
  virtual void began() noexcept = 0;
  virtual void ended() noexcept = 0;
};

class DatabaseQueue {
public:
  // Opens (creating when missing, unless read-only) the database file.
  explicit DatabaseQueue(const std::string& path, DatabaseConfiguration config = {});
  ~DatabaseQueue();
  DatabaseQueue(const DatabaseQueue&) = delete;
  DatabaseQueue& operator=(const DatabaseQueue&) = delete;

  const std::string& path() const { return path_; }
  // How long a statement waits for another connection's lock.
  std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }

  // Waits for the call running now, checkpoints the write-ahead log into the
  // database file and truncates it, and closes the connection; every later
  // call fails ("database_closed"). The destructor does the same. The log is
  // left as it is when it or the file is no longer the one this connection
  // wrote: another connection may be using the files now at the path.
  void close() noexcept;
  // The file was found damaged by a check of the caller's own: from now on
  // every write is refused (whenDamaged), and closing writes nothing into it.
  void markDamaged();
  // Closes the connection without any checkpoint, for a file that was
  // refused: nothing is written into it.
  void abandon() noexcept;
  // While one is held, this thread's waits on another program (its lock of
  // a database, its first reading of a film) give up as soon as `stop` is
  // asked: a call its client cancelled waits no longer.
  class GivesUpWhen {
  public:
    explicit GivesUpWhen(std::stop_token stop);
    ~GivesUpWhen();
    GivesUpWhen(const GivesUpWhen&) = delete;
    GivesUpWhen& operator=(const GivesUpWhen&) = delete;

  private:
    // Its own copy: the thread's waits read it for as long as the scope lasts.
    std::stop_token stop_;
    const std::stop_token* before_;
  };
  // While one is held, every wait this thread makes on another program (its
  // lock of a database, its first reading of a film) and on another call of
  // this process that holds a queue meanwhile ends by `deadline`: for the
  // waits of one thing worth one limit in all, such as opening a film.
  // Nested, the earlier deadline holds.
  class WaitsUntil {
  public:
    explicit WaitsUntil(std::chrono::steady_clock::time_point deadline);
    ~WaitsUntil();
    WaitsUntil(const WaitsUntil&) = delete;
    WaitsUntil& operator=(const WaitsUntil&) = delete;

  private:
    std::optional<std::chrono::steady_clock::time_point> before_;
  };
  // While one is held, the waits of this thread's next write (its turn and
  // another program's lock) and of the work marked as coming before it draw
  // on one limit between them: each takes from it what it waited, and none
  // waits past what is left. For a call whose activity line is written
  // before its own write: one limit, not two. Reads and later writes wait
  // as any do. Nested, the inner limit holds for its scope.
  class SharesOneLimit {
  public:
    explicit SharesOneLimit(std::chrono::milliseconds limit);
    ~SharesOneLimit();
    SharesOneLimit(const SharesOneLimit&) = delete;
    SharesOneLimit& operator=(const SharesOneLimit&) = delete;

    // Marks, for its scope, work that comes before the next write: all its
    // waits, its reads' and writes' alike, draw on the limit, and its writes
    // don't end it.
    class Before {
    public:
      Before();
      ~Before();
      Before(const Before&) = delete;
      Before& operator=(const Before&) = delete;

    private:
      bool before_;
    };

    struct Left {
      std::chrono::nanoseconds left;
      bool spentOnAWrite = false;
    };

  private:
    Left left_;
    Left* outer_;
    bool outerBefore_, outerInTheWrite_;
  };
  // While one is held, this thread's waits on another program, and on
  // another call of this process that holds a queue meanwhile, are told to
  // `listener` (none: to no one) as each begins and ends.
  class TellsWaits {
  public:
    explicit TellsWaits(WaitListener* listener);
    ~TellsWaits();
    TellsWaits(const TellsWaits&) = delete;
    TellsWaits& operator=(const TellsWaits&) = delete;

  private:
    WaitListener* before_;
  };
  // A wait of this thread on another (a program, or a call of this process)
  // for its scope, told as TellsWaits says; nested, the outermost is told.
  class Waiting {
  public:
    Waiting() noexcept;
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    WaitListener* told_;
  };
  // How another's write lock of the database stands for this queue's calls:
  // a call of the queue waits for it now; or it is held, as the last wait
  // for it ended without it (no write has begun since), or as trying for it
  // without waiting finds, between calls; or it is free as far as is known.
  enum class OthersLock { free, waitedFor, held };
  OthersLock othersLock() noexcept;
  // Whether the last wait of this queue's calls for another's write lock
  // ended without it, and no write has begun since nor has it been found
  // free: the lock is held past a wait's whole limit, whoever waits now.
  bool heldPastAWait() const noexcept { return refusedLast_.load(); }

  // Whether this thread's waits on another program have been given up: its
  // GivesUpWhen was asked to stop.
  static bool waitsStopped();
  // How a wait on another program ended.
  enum class Waited { done, timedOut, stopped, ending };
  // Waits on another program as a busy connection does: `attempt` is tried
  // until it answers true, for at most `limit` (or this thread's
  // WaitsUntil or SharesOneLimit), and given up at once when
  // the thread's GivesUpWhen is asked to stop or the process's ending gives
  // waits up.
  static Waited waitOnAnother(std::chrono::milliseconds limit, const std::function<bool()>& attempt);

  // Whether the connection was closed because its files changed under it:
  // every call now throws whenFileReplaced, and only opening the film again
  // reaches it.
  bool isGone() const { return gone_.load(); }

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
  // Why the files at the path are no longer the ones this connection uses,
  // if they are not. `broken` (the log holds less than its index counts, or
  // under another header) is looked for only when `lockHeld`: without the
  // write lock another connection's checkpoint may be halfway.
  // `shmCut` (the index shorter than what the connection has mapped) is
  // looked for before anything touches the mapping, whose pages past the
  // file's end would end the process on SIGBUS. `rewritten` (the database
  // written in place by something other than a checkpoint) needs the lock.
  // `moved`: the path no longer names the database file, which is still
  // linked elsewhere (its folder renamed): what the connection wrote is
  // still checkpointed into it there.
  enum class Harm { none, file, moved, rewritten, logGone, logReplaced, shmGone, shmReplaced, shmCut, broken };
  bool movedAway() const;
  Harm harm(bool lockHeld);
  // Whether this connection's own log holds every frame the index counts,
  // under the header the index names, with the checksums those frames were
  // written with.
  bool logHoldsItsIndex() const;
  // Where the last whole check of the log got to: its salts, the frames it
  // read and the running checksum after them, and the last one's header.
  struct LogChecked {
    std::array<unsigned char, 8> salts{};
    int64_t pageSize = 0;
    bool bigEndianWords = false;
    uint32_t frames = 0;
    uint32_t sum[2] = {0, 0};
    std::array<unsigned char, 24> lastHeader{};
  };
  mutable std::optional<LogChecked> logChecked_;
  // The log as the index counts it (no last header): none without an index
  // or while its header is being written.
  std::optional<LogChecked> logIndexed() const;
  // After this connection's own commit: the frames it wrote are taken as
  // checked, so the next write's check reads what others wrote since, not
  // the megabytes it wrote itself. `before` is the index just before the
  // commit, when the check had read every frame up to it.
  void vouchForOwnFrames(const std::optional<LogChecked>& before);
  // The last frame of this connection's last commit, told by SQLite while
  // the commit still held the write lock.
  std::optional<uint32_t> committedFrames_;
  static int afterCommit(void* queue, sqlite3* db, const char* name, int frames);
  void noteFile(bool written, bool transacted);
  // The database file as this connection last knew it unchanged: its change
  // time, the checkpoints the index had counted then, and a digest of its
  // first pages.
  void recordFile(const struct stat& now);
  bool rewrittenInPlace(const struct stat& now);
  // SQLite's checkpoint lock on the index, held for a scope: no checkpoint
  // is halfway while it is. `taken` is true without an index to hold.
  struct CheckpointsHeld {
    explicit CheckpointsHeld(DatabaseQueue& queue);
    ~CheckpointsHeld();
    CheckpointsHeld(const CheckpointsHeld&) = delete;
    CheckpointsHeld& operator=(const CheckpointsHeld&) = delete;
    bool taken = true;
    sqlite3_file* file = nullptr;
  };
  static constexpr int checkpointLock = 1;
  std::optional<size_t> fileDigest() const;
  // Gives the index back the length this connection mapped, zeroed past
  // where it was cut, and marks its header unmade so the index is rebuilt
  // from the log.
  bool mendCutIndex();
  // Moves the log aside when the database beside it is no longer its own,
  // so no later open replays it into another film's file.
  void setLogAside();
  // Closes the connection on a database written in place under it. Another
  // whole database now there keeps the film's log from being replayed into
  // it (true); one that is not whole is damaged, and left as it is (false).
  bool settleRewritten();
  // Settles a harm found, outside any transaction: saves what can be saved,
  // closes the connection (but for a replaced database file) and throws.
  [[noreturn]] void settle(Harm found);
  bool saveWhatItHolds(Harm found);
  // Writes the whole film as this connection sees it into the database file
  // in place, and empties the log and the index beside it, so every
  // connection reads the file alone; false when a page it needs can't be
  // read. Inside this connection's write lock.
  bool saveIntoTheFile();
  void retire() noexcept;

  std::string path_;
  std::function<KorvessanError()> whenFileReplaced_;
  std::function<KorvessanError()> whenIndexCut_;
  // The connection was retired for its index cut short (whenIndexCut).
  bool indexCut_ = false;
  KorvessanError goneError() const;
  std::function<KorvessanError()> whenDamaged_;
  std::function<void()> beforeWriting_;
  std::chrono::milliseconds busyTimeout_;
  void openConnection(int flags);
  struct FileSeen {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
  };
  // What the index shows of checkpoints: its salts, the frames copied back
  // into the database file, and the frames the latest checkpoint set out to
  // copy (more than were copied when one died or failed halfway: the file
  // then holds some of the log's pages, which the next checkpoint finishes).
  struct Checkpoints {
    std::array<unsigned char, 8> salts{};
    uint32_t backfilled = 0;
    uint32_t attempted = 0;
    bool operator==(const Checkpoints&) const = default;
    bool halfway() const { return attempted > backfilled; }
  };
  std::optional<Checkpoints> checkpoints() const;
  struct FileState {
    struct timespec changed {};
    std::optional<Checkpoints> checkpoints;
    std::optional<size_t> digest;
  };
  std::optional<FileState> fileState_;
  std::optional<FileSeen> file_;
  std::optional<FileSeen> log_;
  std::optional<FileSeen> shm_;
  bool readOnly_ = false;
  bool damaged_ = false;
  // Retired after a harm: every call throws whenFileReplaced. Read without
  // the lock, so a holder asks without waiting for a call under way.
  std::atomic<bool> gone_{false};
  bool indexAsked_ = false;
  sqlite3* db_ = nullptr;
  // Timed: a call whose waits are bounded waits its turn within the bound.
  std::timed_mutex mutex_;
  // Calls waiting now for another program's lock; whether the last such
  // wait ended without it.
  std::atomic<int> waitedFor_{0};
  std::atomic<bool> refusedLast_{false};
};

}  // namespace korvessan
