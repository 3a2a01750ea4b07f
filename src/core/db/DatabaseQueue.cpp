#include "core/db/DatabaseQueue.hpp"

#include "core/support/ProcessEnding.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace korvessan {

namespace {

// The queues whose work this thread is running now, to refuse re-entry. A
// fixed array: a thread-local with a destructor is registered at a thread's
// first use, and that registration ends the process when memory has run out.
constexpr size_t kMostNestedQueues = 32;
thread_local const DatabaseQueue* activeQueues[kMostNestedQueues];
thread_local size_t activeCount = 0;

bool isActive(const DatabaseQueue* queue) {
  return std::find(activeQueues, activeQueues + activeCount, queue) != activeQueues + activeCount;
}

struct ActiveMark {
  explicit ActiveMark(const DatabaseQueue* q) : queue(q) {
    if (activeCount == kMostNestedQueues)
      throw KorvessanError("database_reentrant", "Too many database calls were made one inside another.");
    activeQueues[activeCount++] = q;
  }
  ~ActiveMark() { --activeCount; }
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
    throw DatabaseError(code, std::move(text), sql, sqlite3_system_errno(db));
  }
}

// Ends a transaction that the work left open after a failure; a rollback
// error must not hide the failure that caused it.
void rollbackQuietly(sqlite3* db) {
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::optional<struct stat> statOf(const std::string& path);

bool damage(const DatabaseError& e) {
  return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
}

// A call runs on its caller's thread, and so does SQLite's busy handler
// inside it: when the current wait began, and whether the ending cut it short.
thread_local std::chrono::steady_clock::time_point busySince;
thread_local bool busyGivenUp = false;
// What a GivesUpWhen gives this thread's waits up on. A plain pointer: a
// thread-local with a destructor is registered at a thread's first use, and
// that registration ends the process when memory has run out.
thread_local const std::stop_token* waitsStop = nullptr;
// When a WaitsUntil ends this thread's waits; what a SharesOneLimit leaves
// them, whether the work now is marked as coming before the next write, and
// whether the waits now are that write's. Plain pointers and values: no
// thread-local with a destructor.
thread_local std::optional<std::chrono::steady_clock::time_point> waitsUntil;
thread_local DatabaseQueue::SharesOneLimit::Left* sharedLimit = nullptr;
thread_local bool beforeTheWrite = false;
thread_local bool inTheWrite = false;
// Who this thread's waits are told to, and how deep its waits are nested
// (only the outermost is told).
thread_local WaitListener* waitListener = nullptr;
thread_local int waitDepth = 0;

// One call's waits for another program's lock, as SQLite's busy handler
// meets them: counted on its queue while they last, and told as a wait.
class BusyWait {
public:
  BusyWait(std::atomic<int>& waitedFor, std::atomic<bool>& refusedLast)
      : waitedFor_(waitedFor), refusedLast_(refusedLast), outer_(current) {
    current = this;
  }
  ~BusyWait() {
    end();
    current = outer_;
  }
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

  // The busy handler's first call: the call waits now.
  static void began() {
    if (!current || current->waiting_) return;
    current->waiting_.emplace();
    ++current->waitedFor_;
  }
  // The wait is over, with the lock (a write began) or not.
  static void ended(bool taken) {
    if (!current) return;
    if (taken) current->refusedLast_ = false;
    current->end();
  }
  static void refused() {
    if (current) current->refusedLast_ = true;
  }

private:
  void end() {
    if (!waiting_) return;
    --waitedFor_;
    waiting_.reset();
  }

  static thread_local BusyWait* current;
  std::atomic<int>& waitedFor_;
  std::atomic<bool>& refusedLast_;
  BusyWait* outer_;
  std::optional<DatabaseQueue::Waiting> waiting_;
};
thread_local BusyWait* BusyWait::current = nullptr;

bool drawsOnTheLimit() {
  return sharedLimit && (beforeTheWrite || inTheWrite);
}

// How long this thread's waits may still last from `now`, when a
// WaitsUntil or a SharesOneLimit bounds them.
std::optional<std::chrono::nanoseconds> waitsMayLast(std::chrono::steady_clock::time_point now) {
  std::optional<std::chrono::nanoseconds> left;
  if (waitsUntil) left = *waitsUntil - now;
  if (drawsOnTheLimit()) left = left ? std::min(*left, sharedLimit->left) : sharedLimit->left;
  return left;
}

// Takes what a wait took from this thread's shared limit.
void tookFromTheLimit(std::chrono::nanoseconds waited) {
  if (drawsOnTheLimit()) sharedLimit->left = std::max(std::chrono::nanoseconds(0), sharedLimit->left - waited);
}

// For one call on a queue: whether it is the write that draws on the
// thread's shared limit, and once it has run (or failed), that the limit is
// spent on it.
class DrawingWrite {
public:
  explicit DrawingWrite(bool writing)
      : drawing_(writing && sharedLimit && !sharedLimit->spentOnAWrite && !beforeTheWrite), outer_(inTheWrite) {
    if (drawing_) inTheWrite = true;
  }
  ~DrawingWrite() {
    if (!drawing_) return;
    inTheWrite = outer_;
    sharedLimit->spentOnAWrite = true;
  }
  DrawingWrite(const DrawingWrite&) = delete;
  DrawingWrite& operator=(const DrawingWrite&) = delete;

private:
  bool drawing_;
  bool outer_;
};

// A wait's sleep: at most `left`, taken from the shared limit.
void sleepAtMost(std::chrono::nanoseconds step, std::chrono::nanoseconds left) {
  const auto began = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::min(step, left));
  tookFromTheLimit(std::chrono::steady_clock::now() - began);
}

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
  BusyWait::began();
  const intptr_t packed = reinterpret_cast<intptr_t>(limit);
  if ((packed & 1) && ProcessEnding::waitsGivenUp()) {
    busyGivenUp = true;
    return 0;
  }
  // A cancelled call's wait: the busy error it ends in is the caller's to
  // read as the cancel.
  if (waitsStop && waitsStop->stop_requested()) return 0;
  std::chrono::milliseconds limitMS(packed >> 1);
  std::chrono::nanoseconds left = limitMS - (now - busySince);
  if (auto bound = waitsMayLast(now)) left = std::min(left, *bound);
  if (left.count() <= 0) return 0;
  // SQLite's own first steps, then short ones, so an ending is seen soon.
  constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25};
  constexpr int last = int(std::size(steps)) - 1;
  sleepAtMost(std::chrono::milliseconds(steps[std::min(count, last)]), left);
  return 1;
}

// Whether a write of a page or a log frame to the database or its log would
// pass the process's limit on the size of the files it writes.
bool pastTheSizeLimit(const std::string& path) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  constexpr off_t largestWrite = 65536 + 24;
  for (const std::string& file : {path, path + "-wal"}) {
    struct stat seen {};
    if (::stat(file.c_str(), &seen) == 0 && rlim_t(seen.st_size) + largestWrite > limit.rlim_cur) return true;
  }
  return false;
}

KorvessanError endingRefusal(bool writing) {
  return KorvessanError(ProcessEnding::refusedCode, writing ? "Korvessan is closing, so this change wasn’t saved."
                                                            : "Korvessan is closing, so this wasn’t read.");
}

}  // namespace

DatabaseQueue::GivesUpWhen::GivesUpWhen(std::stop_token stop) : stop_(std::move(stop)), before_(waitsStop) {
  waitsStop = &stop_;
}

DatabaseQueue::GivesUpWhen::~GivesUpWhen() {
  waitsStop = before_;
}

DatabaseQueue::WaitsUntil::WaitsUntil(std::chrono::steady_clock::time_point deadline) : before_(waitsUntil) {
  waitsUntil = before_ ? std::min(*before_, deadline) : deadline;
}

DatabaseQueue::WaitsUntil::~WaitsUntil() {
  waitsUntil = before_;
}

DatabaseQueue::SharesOneLimit::SharesOneLimit(std::chrono::milliseconds limit)
    : left_{std::max(std::chrono::nanoseconds(0), std::chrono::nanoseconds(limit))},
      outer_(sharedLimit),
      outerBefore_(beforeTheWrite),
      outerInTheWrite_(inTheWrite) {
  sharedLimit = &left_;
  beforeTheWrite = false;
  inTheWrite = false;
}

DatabaseQueue::SharesOneLimit::~SharesOneLimit() {
  sharedLimit = outer_;
  beforeTheWrite = outerBefore_;
  inTheWrite = outerInTheWrite_;
}

DatabaseQueue::SharesOneLimit::Before::Before() : before_(beforeTheWrite) {
  beforeTheWrite = true;
}

DatabaseQueue::SharesOneLimit::Before::~Before() {
  beforeTheWrite = before_;
}

DatabaseQueue::TellsWaits::TellsWaits(WaitListener* listener) : before_(waitListener) {
  waitListener = listener;
}

DatabaseQueue::TellsWaits::~TellsWaits() {
  waitListener = before_;
}

DatabaseQueue::Waiting::Waiting() noexcept : told_(waitDepth++ == 0 ? waitListener : nullptr) {
  if (told_) told_->began();
}

DatabaseQueue::Waiting::~Waiting() {
  --waitDepth;
  if (told_) told_->ended();
}

bool DatabaseQueue::waitsStopped() {
  return waitsStop && waitsStop->stop_requested();
}

DatabaseQueue::Waited DatabaseQueue::waitOnAnother(std::chrono::milliseconds limit,
                                                   const std::function<bool()>& attempt) {
  const auto began = std::chrono::steady_clock::now();
  // The busy handler's steps: short ones, so a cancel or an ending is seen soon.
  constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25};
  std::optional<Waiting> waiting;
  for (size_t count = 0;; ++count) {
    if (attempt()) return Waited::done;
    if (!waiting) waiting.emplace();
    if (ProcessEnding::waitsGivenUp()) return Waited::ending;
    if (waitsStopped()) return Waited::stopped;
    const auto now = std::chrono::steady_clock::now();
    std::chrono::nanoseconds left = limit - (now - began);
    if (auto bound = waitsMayLast(now)) left = std::min(left, *bound);
    if (left.count() <= 0) return Waited::timedOut;
    sleepAtMost(std::chrono::milliseconds(steps[std::min(count, std::size(steps) - 1)]), left);
  }
}

DatabaseQueue::DatabaseQueue(const std::string& path, DatabaseConfiguration config)
    : path_(path),
      whenFileReplaced_(std::move(config.whenFileReplaced)),
      whenIndexCut_(std::move(config.whenIndexCut)),
      whenDamaged_(std::move(config.whenDamaged)),
      beforeWriting_(std::move(config.beforeWriting)),
      busyTimeout_(config.busyTimeout),
      readOnly_(config.readOnly) {
  openConnection(SQLITE_OPEN_NOMUTEX |
                 (config.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
}

void DatabaseQueue::openConnection(int flags) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DatabaseError(rc, std::move(message));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, waitWhileBusy, busyLimit(busyTimeout_, true));
  sqlite3_wal_hook(db_, &DatabaseQueue::afterCommit, this);
  if (whenFileReplaced_) {
    if (auto now = statOf(path_)) {
      file_ = FileSeen{now->st_dev, now->st_ino, now->st_size};
      recordFile(*now);
    }
    if (auto log = statOf(path_ + "-wal")) log_ = FileSeen{log->st_dev, log->st_ino, 0};
  }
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

sqlite3_file* mainFile(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return nullptr;
  return file;
}

// The log in WAL mode (the rollback journal otherwise).
sqlite3_file* logFile(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return nullptr;
  return file;
}

bool inWalMode(sqlite3* db) {
  bool wal = false;
  sqlite3_exec(
      db, "PRAGMA journal_mode",
      [](void* out, int count, char** values, char**) {
        *static_cast<bool*>(out) = count > 0 && values[0] && std::string_view(values[0]) == "wal";
        return 0;
      },
      &wal, nullptr);
  return wal;
}

// The first page of the log's index as this connection has it mapped; only
// asked for once a transaction has mapped it (asking earlier would make one).
const volatile unsigned char* indexStart(sqlite3* db) {
  sqlite3_file* file = mainFile(db);
  if (!file || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap) return nullptr;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK) return nullptr;
  return static_cast<const volatile unsigned char*>(region);
}

// The device and inode of the file mapped at `address`, from the process's
// own map: the index file a connection uses is the one it has mapped, which
// its path may no longer name (and which a connection opened later in this
// process shares).
std::optional<std::pair<dev_t, ino_t>> mappedFile(const volatile void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    // start-end perms offset major:minor inode path
    std::istringstream fields(line);
    std::string range, perms, offset, device;
    unsigned long long inode = 0;
    std::string inodeText;
    if (!(fields >> range >> perms >> offset >> device >> inodeText)) continue;
    auto dash = range.find('-');
    auto colon = device.find(':');
    if (dash == std::string::npos || colon == std::string::npos) continue;
    uintptr_t from = 0, to = 0;
    unsigned major = 0, minor = 0;
    const auto hex = [](std::string_view text, auto& out) {
      return std::from_chars(text.data(), text.data() + text.size(), out, 16).ec == std::errc();
    };
    if (!hex(std::string_view(range).substr(0, dash), from) || !hex(std::string_view(range).substr(dash + 1), to))
      continue;
    if (at < from || at >= to) continue;
    if (!hex(std::string_view(device).substr(0, colon), major) ||
        !hex(std::string_view(device).substr(colon + 1), minor) ||
        std::from_chars(inodeText.data(), inodeText.data() + inodeText.size(), inode).ec != std::errc())
      return std::nullopt;
    return std::pair{static_cast<dev_t>(makedev(major, minor)), static_cast<ino_t>(inode)};
  }
  return std::nullopt;
}

uint32_t bigEndian(const unsigned char* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// The log's running checksum over `size` bytes (a multiple of 8), its words
// read in the byte order the log was written with.
// One step of the log's checksum takes the sums (s0, s1) over a word pair
// (a, b) to M (s0, s1) + (a, a + b), M = [[1, 1], [1, 2]], in wrapping 32-bit
// arithmetic. Being linear, a run of steps splits into lanes summed from zero
// side by side and joined through a power of M: one chain alone waits on two
// dependent additions each pair, and every commit reads megabytes back.
struct Sums {
  uint32_t s0 = 0, s1 = 0;
};
struct Step {
  uint32_t a, b, c, d;  // [[a, b], [c, d]]
};
constexpr Step after(const Step& x, const Step& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}
constexpr Step steps(size_t count) {
  Step out{1, 0, 0, 1}, square{1, 1, 1, 2};
  for (; count; count >>= 1, square = after(square, square))
    if (count & 1) out = after(out, square);
  return out;
}

template <bool swapped>
inline void addPair(const unsigned char* at, Sums& sums) {
  uint32_t words[2];
  std::memcpy(words, at, sizeof words);
  if constexpr (swapped) {
    words[0] = __builtin_bswap32(words[0]);
    words[1] = __builtin_bswap32(words[1]);
  }
  sums.s0 += words[0] + sums.s1;
  sums.s1 += words[1] + sums.s0;
}

template <bool swapped>
void addWords(const unsigned char* bytes, size_t size, uint32_t sum[2]) {
  constexpr size_t lanes = 4, laneSteps = 64;
  constexpr Step jump = steps(laneSteps);
  Sums sums{sum[0], sum[1]};
  size_t at = 0;
  for (; at + lanes * laneSteps * 8 <= size; at += lanes * laneSteps * 8) {
    Sums part[lanes];
    for (size_t i = 0; i < laneSteps; ++i)
      for (size_t lane = 0; lane < lanes; ++lane) addPair<swapped>(bytes + at + (lane * laneSteps + i) * 8, part[lane]);
    for (const Sums& p : part)
      sums = {jump.a * sums.s0 + jump.b * sums.s1 + p.s0, jump.c * sums.s0 + jump.d * sums.s1 + p.s1};
  }
  for (; at + 8 <= size; at += 8) addPair<swapped>(bytes + at, sums);
  sum[0] = sums.s0;
  sum[1] = sums.s1;
}

void addToChecksum(bool bigEndianWords, const unsigned char* bytes, size_t size, uint32_t sum[2]) {
  if (bigEndianWords == (std::endian::native == std::endian::big))
    addWords<false>(bytes, size, sum);
  else
    addWords<true>(bytes, size, sum);
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The log index's header (its first copy) when both copies agree.
std::optional<std::array<unsigned char, 48>> indexHeader(const volatile unsigned char* index) {
  std::array<unsigned char, 48> first{}, second{};
  for (size_t i = 0; i < first.size(); ++i) {
    first[i] = index[i];
    second[i] = index[48 + i];
  }
  if (first != second) return std::nullopt;
  return first;
}
}  // namespace

void DatabaseQueue::noteFile(bool written, bool transacted) {
  if (auto now = statOf(path_)) {
    if (!file_ || (written && (file_->device != now->st_dev || file_->inode != now->st_ino)))
      file_ = FileSeen{now->st_dev, now->st_ino, now->st_size};
    else if (written || (file_->device == now->st_dev && file_->inode == now->st_ino))
      file_->size = std::max(file_->size, now->st_size);
  }
  // The log is there from a film's first use in WAL mode until its last
  // connection closes; checkpoints only ever shorten it in place. A write
  // has just checked it is the one it opened.
  if (!log_ || written)
    if (auto log = statOf(path_ + "-wal")) log_ = FileSeen{log->st_dev, log->st_ino, 0};
  // Only after a transaction, which has mapped the index: a call without
  // one (a pragma) may not have, and asking then would make it.
  if (!indexAsked_ && transacted && db_) {
    const bool wal = inWalMode(db_);
    if (auto index = wal ? indexStart(db_) : nullptr) {
      indexAsked_ = true;
      if (auto mapped = mappedFile(index))
        shm_ = FileSeen{mapped->first, mapped->second, 0};
      else if (auto shm = statOf(path_ + "-shm"))
        shm_ = FileSeen{shm->st_dev, shm->st_ino, 0};
    } else if (!wal) {
      indexAsked_ = true;
    }
  }
  // The index only grows while a connection has it open; the length seen is
  // at least what this connection has mapped.
  if (shm_)
    if (auto shm = statOf(path_ + "-shm"); shm && shm->st_dev == shm_->device && shm->st_ino == shm_->inode)
      shm_->size = std::max(shm_->size, shm->st_size);
  // A write's own checkpoint changes the file, and its first frames the
  // log's salts; a read's look never vouches for a change it didn't make.
  if (written || !fileState_ || (!fileState_->checkpoints && shm_)) {
    CheckpointsHeld held(*this);
    if (!held.taken) return;
    if (auto now = statOf(path_); now && file_ && now->st_dev == file_->device && now->st_ino == file_->inode) {
      if (!fileState_ || !sameTime(now->st_ctim, fileState_->changed) || !fileState_->checkpoints)
        recordFile(*now);
      else
        fileState_->checkpoints = checkpoints();
    }
  }
}

DatabaseQueue::CheckpointsHeld::CheckpointsHeld(DatabaseQueue& queue) {
  sqlite3_file* main = queue.shm_ && queue.db_ ? mainFile(queue.db_) : nullptr;
  if (!main || main->pMethods->iVersion < 2 || !main->pMethods->xShmLock) return;  // no index: nothing to hold
  taken = main->pMethods->xShmLock(main, checkpointLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK;
  if (taken) file = main;
}

DatabaseQueue::CheckpointsHeld::~CheckpointsHeld() {
  if (file) file->pMethods->xShmLock(file, checkpointLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
}

DatabaseQueue::OthersLock DatabaseQueue::othersLock() noexcept {
  if (waitedFor_.load() > 0) return OthersLock::waitedFor;
  const OthersLock lastMet = refusedLast_.load() ? OthersLock::held : OthersLock::free;
  // Tried for only between calls: a call of this connection may hold it
  // itself, and letting it go would take it from under that call.
  std::unique_lock turn(mutex_, std::try_to_lock);
  if (!turn || !db_ || !shm_ || sqlite3_get_autocommit(db_) == 0) return lastMet;
  sqlite3_file* main = mainFile(db_);
  if (!main || main->pMethods->iVersion < 2 || !main->pMethods->xShmLock) return lastMet;
  constexpr int writeLock = 0;
  const int rc = main->pMethods->xShmLock(main, writeLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE);
  if (rc != SQLITE_OK) return rc == SQLITE_BUSY ? OthersLock::held : lastMet;
  main->pMethods->xShmLock(main, writeLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
  // Let go since: what was last met of it is over.
  refusedLast_ = false;
  return OthersLock::free;
}

std::optional<DatabaseQueue::Checkpoints> DatabaseQueue::checkpoints() const {
  const volatile unsigned char* index = shm_ ? indexStart(db_) : nullptr;
  if (!index) return std::nullopt;
  auto header = indexHeader(index);
  if (!header) return std::nullopt;
  Checkpoints seen;
  std::copy(header->begin() + 32, header->begin() + 40, seen.salts.begin());
  unsigned char backfilled[4], attempted[4];
  for (int i = 0; i < 4; ++i) {
    backfilled[i] = index[96 + i];
    attempted[i] = index[128 + i];
  }
  std::memcpy(&seen.backfilled, backfilled, sizeof backfilled);
  std::memcpy(&seen.attempted, attempted, sizeof attempted);
  return seen;
}

std::optional<size_t> DatabaseQueue::fileDigest() const {
  sqlite3_file* file = db_ ? mainFile(db_) : nullptr;
  if (!file) return std::nullopt;
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return std::nullopt;
  // Two films made alike share their first page; the pages after it hold
  // each one's own document, events and times.
  std::string bytes(static_cast<size_t>(std::clamp<sqlite3_int64>(size, 0, 65536)), '\0');
  const int rc =
      bytes.empty() ? SQLITE_OK : file->pMethods->xRead(file, bytes.data(), static_cast<int>(bytes.size()), 0);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return std::nullopt;
  return std::hash<std::string>{}(bytes);
}

void DatabaseQueue::recordFile(const struct stat& now) {
  // The checkpoints before the digest: a checkpoint counts its frames only
  // once it has written them, so a digest taken after is never older.
  FileState state;
  state.changed = now.st_ctim;
  state.checkpoints = checkpoints();
  state.digest = fileDigest();
  fileState_ = state;
}

bool DatabaseQueue::rewrittenInPlace(const struct stat& now) {
  if (!fileState_ || sameTime(now.st_ctim, fileState_->changed)) return false;
  // Changed since: a checkpoint counts the frames it copied in the index,
  // and while this lock is held none is halfway.
  CheckpointsHeld held(*this);
  if (!held.taken) return false;  // one is under way; the next write looks again
  auto seen = checkpoints();
  // A checkpoint that died or failed halfway has copied only log pages into
  // the file before counting them; SQLite's next checkpoint finishes it.
  const bool checkpointed = !fileState_->checkpoints || !seen || *seen != *fileState_->checkpoints || seen->halfway();
  if (!checkpointed) {
    // Its mode or owner changed, or its bytes: only the bytes count.
    auto digest = fileDigest();
    if (digest && fileState_->digest && *digest != *fileState_->digest) return true;
  }
  recordFile(now);
  return false;
}

std::optional<DatabaseQueue::LogChecked> DatabaseQueue::logIndexed() const {
  const volatile unsigned char* index = shm_ ? indexStart(db_) : nullptr;
  if (!index) return std::nullopt;
  auto header = indexHeader(index);
  if (!header || (*header)[12] == 0) return std::nullopt;  // being written, or not made yet
  LogChecked indexed;
  uint16_t pageField = 0;
  std::memcpy(&indexed.frames, header->data() + 16, sizeof indexed.frames);
  std::memcpy(&pageField, header->data() + 14, sizeof pageField);
  indexed.pageSize = (pageField & 0xfe00) + ((pageField & 0x0001) << 16);
  indexed.bigEndianWords = (*header)[13] != 0;
  std::memcpy(indexed.sum, header->data() + 24, sizeof indexed.sum);
  std::copy(header->begin() + 32, header->begin() + 40, indexed.salts.begin());
  return indexed;
}

bool DatabaseQueue::logHoldsItsIndex() const {
  const std::optional<LogChecked> indexed = logIndexed();
  if (!indexed || indexed->frames == 0) return true;  // nothing to hold to
  const uint32_t frames = indexed->frames;
  const int64_t pageSize = indexed->pageSize;
  sqlite3_file* log = logFile(db_);
  if (!log) return false;
  sqlite3_int64 size = 0;
  if (log->pMethods->xFileSize(log, &size) != SQLITE_OK) return false;
  if (size < 32 + int64_t(frames) * (pageSize + 24)) return false;
  unsigned char start[32];
  if (log->pMethods->xRead(log, start, sizeof start, 0) != SQLITE_OK) return false;
  if ((bigEndian(start) & 0xfffffffe) != 0x377f0682 || int64_t(bigEndian(start + 8)) != pageSize ||
      std::memcmp(start + 16, indexed->salts.data(), 8) != 0)
    return false;
  // The running checksum from the log's header through every frame the
  // index counts ends where the index says: frames overwritten in place,
  // their header kept, don't. The frames read by an earlier check are taken
  // on from where it got to, once the last of them still carries the header
  // it had then, so a check costs what was written since, not the log.
  const bool bigEndianWords = indexed->bigEndianWords;
  const int64_t frameSize = pageSize + 24;
  LogChecked checked;
  checked.salts = indexed->salts;
  checked.pageSize = pageSize;
  checked.bigEndianWords = bigEndianWords;
  int64_t from = 0;
  if (logChecked_ && logChecked_->salts == checked.salts && logChecked_->pageSize == pageSize &&
      logChecked_->bigEndianWords == bigEndianWords && logChecked_->frames <= frames) {
    std::array<unsigned char, 24> last{};
    if (log->pMethods->xRead(log, last.data(), int(last.size()), 32 + (int64_t(logChecked_->frames) - 1) * frameSize) ==
            SQLITE_OK &&
        last == logChecked_->lastHeader) {
      from = logChecked_->frames;
      checked.sum[0] = logChecked_->sum[0];
      checked.sum[1] = logChecked_->sum[1];
      checked.lastHeader = last;
    }
  }
  if (from == 0) addToChecksum(bigEndianWords, start, 24, checked.sum);
  constexpr int64_t framesAtOnce = 16;
  std::vector<unsigned char> chunk(static_cast<size_t>(std::min<int64_t>(frames - from, framesAtOnce) * frameSize));
  for (int64_t frame = from; frame < int64_t(frames); frame += framesAtOnce) {
    const int64_t count = std::min<int64_t>(framesAtOnce, int64_t(frames) - frame);
    if (log->pMethods->xRead(log, chunk.data(), static_cast<int>(count * frameSize), 32 + frame * frameSize) !=
        SQLITE_OK)
      return false;
    for (int64_t i = 0; i < count; ++i) {
      const unsigned char* at = chunk.data() + i * frameSize;
      addToChecksum(bigEndianWords, at, 8, checked.sum);
      addToChecksum(bigEndianWords, at + 24, static_cast<size_t>(pageSize), checked.sum);
    }
    std::copy(chunk.data() + (count - 1) * frameSize, chunk.data() + (count - 1) * frameSize + 24,
              checked.lastHeader.begin());
  }
  if (checked.sum[0] != indexed->sum[0] || checked.sum[1] != indexed->sum[1]) return false;
  checked.frames = frames;
  logChecked_ = checked;
  return true;
}

int DatabaseQueue::afterCommit(void* queue, sqlite3* db, const char* name, int frames) {
  if (std::string_view(name) == "main") static_cast<DatabaseQueue*>(queue)->committedFrames_ = uint32_t(frames);
  // What SQLite's own hook does, which this one takes the place of.
  constexpr int checkpointAfterFrames = 1000;
  if (frames >= checkpointAfterFrames) sqlite3_wal_checkpoint(db, name);
  return SQLITE_OK;
}

void DatabaseQueue::vouchForOwnFrames(const std::optional<LogChecked>& before) {
  const std::optional<uint32_t> last = std::exchange(committedFrames_, std::nullopt);
  std::optional<LogChecked> checked = logIndexed();
  if (!last || !before || !checked) return;
  // Another writer has committed since the lock was let go: its frames are for the next check.
  if (checked->frames != *last || checked->frames == 0) return;
  // Every frame before this commit's was checked under the write lock, or
  // the commit started the log over and wrote all there is.
  const bool startedOver = before->frames == 0 || before->salts != checked->salts;
  const bool checkedUpTo = logChecked_ && logChecked_->salts == checked->salts &&
                           logChecked_->pageSize == checked->pageSize && logChecked_->frames == before->frames;
  if (!startedOver && !checkedUpTo) return;
  sqlite3_file* log = logFile(db_);
  if (!log) return;
  const int64_t at = 32 + (int64_t(checked->frames) - 1) * (checked->pageSize + 24);
  if (log->pMethods->xRead(log, checked->lastHeader.data(), int(checked->lastHeader.size()), at) != SQLITE_OK) return;
  // The file's last frame is the one the index ends on.
  if (std::memcmp(checked->lastHeader.data() + 8, checked->salts.data(), 8) != 0 ||
      bigEndian(checked->lastHeader.data() + 16) != checked->sum[0] ||
      bigEndian(checked->lastHeader.data() + 20) != checked->sum[1])
    return;
  logChecked_ = checked;
}

DatabaseQueue::Harm DatabaseQueue::harm(bool lockHeld) {
  // First, since settling any other harm reads the index through its mapping.
  if (shm_)
    if (auto shm = statOf(path_ + "-shm");
        shm && shm->st_dev == shm_->device && shm->st_ino == shm_->inode && shm->st_size < shm_->size)
      return Harm::shmCut;
  auto now = statOf(path_);
  if (!now) return movedAway() ? Harm::moved : Harm::file;
  // Never seen yet (opened before the file was made): this file is the one.
  // SQLite only ever lengthens the file it writes; a shorter one was cut.
  if (file_ && (file_->device != now->st_dev || file_->inode != now->st_ino))
    return movedAway() ? Harm::moved : Harm::file;
  if (file_ && now->st_size < file_->size) return Harm::file;
  if (lockHeld && rewrittenInPlace(*now)) return Harm::rewritten;
  if (log_) {
    auto log = statOf(path_ + "-wal");
    if (!log) return Harm::logGone;
    if (log->st_dev != log_->device || log->st_ino != log_->inode) return Harm::logReplaced;
  }
  if (shm_) {
    auto shm = statOf(path_ + "-shm");
    if (!shm) return Harm::shmGone;
    if (shm->st_dev != shm_->device || shm->st_ino != shm_->inode) return Harm::shmReplaced;
  }
  if (lockHeld && !logHoldsItsIndex()) return Harm::broken;
  return Harm::none;
}

namespace {
// The file this process has open on (device, inode), through a descriptor
// of its own, if any.
std::optional<struct stat> openFile(dev_t device, ino_t inode) {
  std::optional<struct stat> found;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return found;
  while (dirent* entry = ::readdir(fds)) {
    int fd = -1;
    const std::string_view name(entry->d_name);
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd == ::dirfd(fds)) continue;
    struct stat seen {};
    if (::fstat(fd, &seen) == 0 && seen.st_dev == device && seen.st_ino == inode) {
      found = seen;
      break;
    }
  }
  ::closedir(fds);
  return found;
}
}  // namespace

bool DatabaseQueue::movedAway() const {
  // Still linked somewhere, as the log beside it: the folder was renamed or
  // the files moved, not deleted, and the connection's descriptors reach them.
  if (!file_ || !db_) return false;
  const auto database = openFile(file_->device, file_->inode);
  if (!database || database->st_nlink == 0) return false;
  if (!log_) return true;
  const auto log = openFile(log_->device, log_->inode);
  return log && log->st_nlink > 0;
}

namespace {
// A checkpoint of everything the log holds, bounded: a reader of another
// process that holds the log back makes it partial, never an ending wait
// long for it.
bool checkpointWhole(sqlite3* db, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
  sqlite3_busy_handler(db, waitWhileBusy, busyLimit(limit, false));
  int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  return rc == SQLITE_OK;
}
}  // namespace

bool DatabaseQueue::saveIntoTheFile() {
  const volatile unsigned char* index = indexStart(db_);
  if (!index) return false;
  auto before = indexHeader(index);
  if (!before) return false;
  // The film as this connection reads it: the pages it holds in its cache
  // (the ones it wrote among them) and the rest from where the index says.
  // A page only the broken log had fails the copy, and nothing is written.
  sqlite3* copy = nullptr;
  if (sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(copy);
    return false;
  }
  bool copied = false;
  if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main")) {
    copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
  }
  sqlite3_int64 size = 0;
  unsigned char* image = copied ? sqlite3_serialize(copy, "main", &size, 0) : nullptr;
  sqlite3_close_v2(copy);
  if (!image) return false;
  struct Freed {
    unsigned char* bytes;
    ~Freed() { sqlite3_free(bytes); }
  } freed{image};

  // Written under the write lock, and only when no one committed since the copy.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  struct Ended {
    sqlite3* db;
    ~Ended() { rollbackQuietly(db); }
  } ended{db_};
  if (indexHeader(index) != before) return false;
  sqlite3_file* file = mainFile(db_);
  sqlite3_file* log = logFile(db_);
  if (!file || !log) return false;
  // The file's own writes take at most a page of the largest size at once.
  constexpr sqlite3_int64 chunk = 65536;
  for (sqlite3_int64 at = 0; at < size; at += chunk) {
    int n = static_cast<int>(std::min(chunk, size - at));
    if (file->pMethods->xWrite(file, image + at, n, at) != SQLITE_OK) return false;
  }
  if (file->pMethods->xTruncate(file, size) != SQLITE_OK || file->pMethods->xSync(file, SQLITE_SYNC_FULL) != SQLITE_OK)
    return false;
  // The file now holds the film alone: the log is emptied and its index
  // marked unmade, so every connection, in any process, rebuilds the index
  // from the empty log and reads the file.
  if (log->pMethods->xTruncate(log, 0) != SQLITE_OK) return false;
  log->pMethods->xSync(log, SQLITE_SYNC_FULL);
  auto writable = const_cast<volatile unsigned char*>(index);
  for (int i = 0; i < 96; ++i) writable[i] = 0;
  return true;
}

bool DatabaseQueue::mendCutIndex() {
  if (!shm_ || !db_) return false;
  // Through SQLite's own descriptor on the index: closing another one would
  // drop every lock this process holds on it.
  int found = -1;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(fds)) {
      int fd = -1;
      const std::string_view name(entry->d_name);
      if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd == ::dirfd(fds)) continue;
      struct stat seen {};
      if (::fstat(fd, &seen) == 0 && seen.st_dev == shm_->device && seen.st_ino == shm_->inode) {
        found = fd;
        break;
      }
    }
    ::closedir(fds);
  }
  struct stat seen {};
  if (found < 0 || ::fstat(found, &seen) != 0) return false;
  if (seen.st_size < shm_->size && ::ftruncate(found, shm_->size) != 0) return false;
  // What was cut reads as zeroes now; an index header marked unmade has
  // every connection rebuild the index from the log before it reads.
  const volatile unsigned char* index = indexStart(db_);
  if (!index) return false;
  auto writable = const_cast<volatile unsigned char*>(index);
  for (int i = 0; i < 96; ++i) writable[i] = 0;
  return true;
}

void DatabaseQueue::setLogAside() {
  const std::string log = path_ + "-wal";
  auto seen = statOf(log);
  if (!seen || !log_ || seen->st_dev != log_->device || seen->st_ino != log_->inode || seen->st_size == 0) return;
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = log + ".replaced-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, log.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0 || errno != EEXIST) return;
  }
}

bool DatabaseQueue::settleRewritten() {
  retire();
  // Read alone, as no log of its own stands beside it.
  sqlite3* alone = nullptr;
  const std::string uri = "file:" + path_ + "?immutable=1";
  bool whole = false;
  if (sqlite3_open_v2(uri.c_str(), &alone, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
      SQLITE_OK)
    sqlite3_exec(
        alone, "PRAGMA quick_check",
        [](void* out, int count, char** values, char**) {
          *static_cast<bool*>(out) = count == 1 && values[0] && std::string_view(values[0]) == "ok";
          return 0;
        },
        &whole, nullptr);
  sqlite3_close_v2(alone);
  if (whole) {
    setLogAside();
    return true;
  }
  damaged_ = true;
  return false;
}

void DatabaseQueue::retire() noexcept {
  if (!db_) return;
  rollbackQuietly(db_);
  // SQLite's own checkpoint at the last close would write a log into a file
  // it no longer belongs to, and delete the log at the path.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
  gone_ = true;
}

// What a connection whose files changed under it can still save, without a
// transaction of its own open: what its own log holds, when that log is
// whole, through a checkpoint; the whole film from its cache, when the log
// is cut short. Returns false only when the film could not be saved.
bool DatabaseQueue::saveWhatItHolds(Harm found) {
  switch (found) {
    case Harm::none:
    case Harm::file:
    case Harm::rewritten:
    case Harm::shmReplaced:
      // Another index at the path: this connection's locks no longer keep
      // anyone out, and the other connections already read the log anew.
      return true;
    case Harm::shmCut:
      // Never touched past its end: the log it indexes is whole, and is
      // read anew.
      if (!mendCutIndex()) return true;
      [[fallthrough]];
    case Harm::moved:
    case Harm::logGone:
    case Harm::logReplaced:
    case Harm::shmGone: {
      if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return true;
      const bool whole = logHoldsItsIndex();
      rollbackQuietly(db_);
      if (whole) checkpointWhole(db_);
      return true;
    }
    case Harm::broken:
      return saveIntoTheFile();
  }
  return true;
}

KorvessanError DatabaseQueue::goneError() const {
  return indexCut_ && whenIndexCut_ ? whenIndexCut_() : whenFileReplaced_();
}

void DatabaseQueue::settle(Harm found) {
  if (found == Harm::file) throw whenFileReplaced_();
  if (found == Harm::rewritten) {
    if (settleRewritten()) throw whenFileReplaced_();
    throw whenDamaged_ ? whenDamaged_() : whenFileReplaced_();
  }
  if (!saveWhatItHolds(found)) {
    damaged_ = true;
    retire();
    if (whenDamaged_) throw whenDamaged_();
    throw whenFileReplaced_();
  }
  retire();
  indexCut_ = found == Harm::shmCut;
  throw goneError();
}

void DatabaseQueue::close() noexcept {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  if (readOnly_ || damaged_) {
    retire();
    return;
  }
  if (beforeWriting_) beforeWriting_();
  // The close's waits for another process share one bound, so an ending
  // takes seconds even while another writer holds the film.
  const auto closeBegan = std::chrono::steady_clock::now();
  const auto closeWaitsLeft = [closeBegan] {
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closeBegan);
    return std::max(std::chrono::milliseconds(0), std::chrono::milliseconds(2'000) - spent);
  };
  if (whenFileReplaced_) {
    Harm found = harm(false);
    if (found == Harm::none) {
      // Under the write lock no other checkpoint is halfway, so a log cut
      // short is told from one being emptied.
      sqlite3_busy_handler(db_, waitWhileBusy, busyLimit(closeWaitsLeft(), false));
      if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        found = harm(true);
        rollbackQuietly(db_);
      }
    }
    if (found != Harm::none) {
      if (found == Harm::rewritten) {
        settleRewritten();
        return;
      }
      if (found != Harm::file) saveWhatItHolds(found);
      retire();
      return;
    }
  }
  checkpointWhole(db_, closeWaitsLeft());
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void DatabaseQueue::markDamaged() {
  std::lock_guard lock(mutex_);
  damaged_ = true;
}

void DatabaseQueue::abandon() noexcept {
  std::lock_guard lock(mutex_);
  retire();
}

DatabaseQueue::~DatabaseQueue() {
  close();
}

namespace {

// A call's turn on its queue. Another call of this process holding the queue
// is most often waiting for another program's lock itself: a thread whose
// waits are bounded, or given up on a cancel, waits its turn as it would
// wait for that program.
//
// Behind a call that waits for another program, the wait is told as one on
// that program; behind one that works, it is the queue's turn as ever.
void takeTurn(std::unique_lock<std::timed_mutex>& turn, bool writing, const std::atomic<int>& othersWaitedFor) {
  if (turn.try_lock()) return;
  constexpr auto aStep = std::chrono::milliseconds(25);
  std::optional<DatabaseQueue::Waiting> waiting;
  const auto tell = [&] {
    if (!waiting && othersWaitedFor.load() > 0) waiting.emplace();
  };
  if (!waitsMayLast(std::chrono::steady_clock::now()) && !waitsStop) {
    for (tell(); !turn.try_lock_for(aStep); tell()) {
    }
    return;
  }
  const auto held = [] { return DatabaseError(SQLITE_BUSY, "database is locked"); };
  for (;;) {
    tell();
    // A write still queued when the ending began is never begun.
    if (writing && ProcessEnding::begun()) throw endingRefusal(true);
    if (DatabaseQueue::waitsStopped()) throw held();
    const auto now = std::chrono::steady_clock::now();
    std::chrono::nanoseconds step = aStep;
    if (auto bound = waitsMayLast(now)) {
      if (bound->count() <= 0) throw held();
      step = std::min(step, *bound);
    }
    const bool taken = turn.try_lock_for(step);
    tookFromTheLimit(std::chrono::steady_clock::now() - now);
    if (taken) return;
  }
}

}  // namespace

void DatabaseQueue::perform(Mode mode, const std::function<void(Database&)>& work) {
  if (isActive(this))
    throw KorvessanError("database_reentrant",
                         "A database call was made from inside another call on the same "
                         "connection.");
  const DrawingWrite drawing(mode == Mode::write);
  std::unique_lock lock(mutex_, std::defer_lock);
  takeTurn(lock, mode != Mode::read, waitedFor_);
  if (!db_) {
    if (damaged_ && whenDamaged_) throw whenDamaged_();
    if (gone_ && whenFileReplaced_) throw goneError();
    throw KorvessanError("database_closed", "The database at " + path_ + " was closed as the program ended.");
  }
  if (damaged_ && mode != Mode::read && whenDamaged_) throw whenDamaged_();
  // A write still queued when the ending began is never begun.
  if (mode != Mode::read && ProcessEnding::begun()) throw endingRefusal(true);
  if (mode != Mode::read && beforeWriting_) beforeWriting_();
  ActiveMark mark(this);
  if (whenFileReplaced_) {
    // Before anything touches the files. A reader still on a log or an index
    // that is no longer the film's reads through frames another connection
    // has since rewritten; a writer is held to the database file too.
    if (Harm found = harm(false);
        found != Harm::none && ((found != Harm::file && found != Harm::moved) || mode != Mode::read))
      settle(found);
  }
  busyGivenUp = false;
  BusyWait busy(waitedFor_, refusedLast_);
  try {
    performOpen(mode, work);
  } catch (const DatabaseError& e) {
    if (busyGivenUp && e.primaryCode() == SQLITE_BUSY) throw endingRefusal(mode != Mode::read);
    // Its cancel gave the wait up, which says nothing of the lock.
    if (e.primaryCode() == SQLITE_BUSY && !waitsStopped()) BusyWait::refused();
    if (whenDamaged_ && damage(e)) {
      damaged_ = true;
      throw whenDamaged_();
    }
    // A disk error on files changed under the connection is the film's, not the disk's.
    if (whenFileReplaced_ && db_ && e.primaryCode() == SQLITE_IOERR)
      if (Harm found = harm(false); found != Harm::none) settle(found);
    // SQLite keeps no errno of a failed write for long; the limit tells it.
    if (e.resultCode() == SQLITE_IOERR_WRITE && pastTheSizeLimit(path_))
      throw DatabaseError(e.resultCode(), e.message(), e.sql(), EFBIG);
    throw;
  }
  if (whenFileReplaced_) noteFile(mode == Mode::write, mode != Mode::plain);
}

void DatabaseQueue::performOpen(Mode mode, const std::function<void(Database&)>& work) {
  Database db(db_);
  switch (mode) {
    case Mode::plain:
      work(db);
      return;
    case Mode::write:
      runSQL(db_, "BEGIN IMMEDIATE");
      BusyWait::ended(true);
      try {
        // Before the work as after it: found before anything is changed,
        // what the connection holds is still all in its cache.
        if (whenFileReplaced_)
          if (Harm found = harm(true); found != Harm::none) {
            rollbackQuietly(db_);
            settle(found);
          }
        work(db);
        std::optional<LogChecked> before;
        if (whenFileReplaced_) {
          if (Harm found = harm(true); found != Harm::none) {
            rollbackQuietly(db_);
            settle(found);
          }
          before = logIndexed();
        }
        committedFrames_.reset();
        runSQL(db_, "COMMIT");
        if (whenFileReplaced_) vouchForOwnFrames(before);
      } catch (...) {
        if (db_) rollbackQuietly(db_);
        throw;
      }
      return;
    case Mode::read:
      // query_only makes any write inside the snapshot fail with SQLITE_READONLY.
      runSQL(db_, "BEGIN DEFERRED");
      try {
        runSQL(db_, "PRAGMA query_only = 1");
        work(db);
        runSQL(db_, "PRAGMA query_only = 0");
        runSQL(db_, "COMMIT");
        // Without a log's index to ask of the lock, a read that got through
        // tells the last that it is over (another's exclusive lock keeps
        // such a database's readers out too).
        if (!shm_) BusyWait::ended(true);
      } catch (...) {
        sqlite3_exec(db_, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
        rollbackQuietly(db_);
        throw;
      }
      return;
  }
}

}  // namespace korvessan
