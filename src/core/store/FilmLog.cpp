#include "core/store/FilmLog.hpp"

#include "core/db/DatabaseQueue.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/ProcessEnding.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

namespace korvessan::FilmLog {

namespace fs = std::filesystem;

namespace {

constexpr const char* standingSQL =
    "SELECT (SELECT json_extract(CAST(payload AS TEXT), '$.id') FROM state WHERE id = 1), "
    "(SELECT revision FROM state WHERE id = 1), (SELECT COALESCE(MAX(id), 0) FROM events)";
constexpr const char* eventSQL = "SELECT kind, summary, created_at FROM events WHERE id = ?";
constexpr const char* eventsSoFarSQL = "SELECT COUNT(*) FROM events WHERE id <= ?";

// A path as a URI's path: every byte but the unreserved ones and "/" escaped,
// so a film named with "?", "#" or "%" reads its own file.
std::string uriPath(const std::string& path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += char(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

}  // namespace

// No program of this film deletes a row of these; a table a film doesn't
// have yet counts none.
const std::vector<std::string> grownTables = {"revisions", "events",      "idempotency", "comments",
                                              "cuts",      "transcripts", "jobs",        "directing",
                                              "turnovers", "questions",   "editor_runs", "editor_activity"};

std::vector<pid_t> lockHolders(const struct stat& file) {
  std::vector<pid_t> holders;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    pid_t pid = 0;
    if (!(fields >> number >> kind >> mode >> access >> pid >> where)) continue;
    const auto first = where.find(':'), second = where.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    const char* text = where.data();
    if (std::from_chars(text, text + first, major, 16).ec != std::errc() ||
        std::from_chars(text + first + 1, text + second, minor, 16).ec != std::errc() ||
        std::from_chars(text + second + 1, text + where.size(), inode).ec != std::errc())
      continue;
    if (makedev(major, minor) == file.st_dev && inode == file.st_ino) holders.push_back(pid);
  }
  return holders;
}

bool hasFrames(const fs::path& log) {
  struct stat seen {};
  // The header alone is 32 bytes; a frame is at least 24 more.
  return ::lstat(log.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_size > 32 + 24;
}

std::optional<Standing> alone(const fs::path& database, bool whole) {
  // Immutable: SQLite reads the file as it is, without its log, its index
  // or a lock, and makes nothing beside it.
  sqlite3* db = nullptr;
  const std::string uri = uriPath(database.string()) + "?immutable=1";
  struct Closed {
    sqlite3*& db;
    ~Closed() { sqlite3_close_v2(db); }
  } closed{db};
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
    return std::nullopt;
  const auto step = [&](const char* sql, auto read) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    const bool row = sqlite3_step(statement) == SQLITE_ROW && read(statement);
    sqlite3_finalize(statement);
    return row;
  };
  if (whole && !step("PRAGMA integrity_check(1)", [](sqlite3_stmt* s) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        return text && std::string_view(text) == "ok";
      }))
    return std::nullopt;
  Standing standing;
  const bool read = step(standingSQL, [&](sqlite3_stmt* s) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (!id) return false;
    standing.projectID = id;
    standing.revision = sqlite3_column_int64(s, 1);
    standing.lastEvent = sqlite3_column_int64(s, 2);
    return true;
  });
  if (!read) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, eventSQL, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_bind_int64(statement, 1, standing.lastEvent) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    const auto text = [&](int column) {
      const auto* at = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return at ? std::string(at) : std::string();
    };
    standing.event = Standing::Event{text(0), text(1), sqlite3_column_double(statement, 2)};
  }
  sqlite3_finalize(statement);
  for (const std::string& table : grownTables) {
    int64_t count = 0;
    step(("SELECT COUNT(*) FROM " + table).c_str(), [&](sqlite3_stmt* s) {
      count = sqlite3_column_int64(s, 0);
      return true;
    });
    standing.rows.push_back(count);
    // Alone, every event is one up to its last.
    if (table == "events") standing.eventsSoFar = count;
  }
  return standing;
}

std::optional<Standing> through(DatabaseQueue& database, const Standing& alone) {
  try {
    return database.read([&](Database& db) -> std::optional<Standing> {
      // A page of an older state among newer ones reads well page by page
      // (SQLite's quick check passes it): only the tables against their
      // indexes show it.
      auto whole = db.fetchValue("PRAGMA integrity_check(1)");
      if (!whole || whole->kind() != SQLValue::Kind::text || whole->bytes() != "ok") return std::nullopt;
      auto row = db.fetchOne(standingSQL);
      if (!row || row->at(0).kind() != SQLValue::Kind::text) return std::nullopt;
      Standing standing{row->at(0).bytes(), row->at(1).integer(), row->at(2).integer(), std::nullopt, {}, 0};
      if (auto found = db.fetchOne(eventSQL, {alone.lastEvent}))
        standing.event = Standing::Event{found->text("kind"), found->text("summary"), found->real("created_at")};
      for (const std::string& table : grownTables) {
        const bool exists =
            db.fetchValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table})->integer() >
            0;
        standing.rows.push_back(exists ? db.fetchValue("SELECT COUNT(*) FROM " + table)->integer() : 0);
      }
      standing.eventsSoFar = db.fetchValue(eventsSoFarSQL, {alone.lastEvent})->integer();
      return standing;
    });
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

std::optional<std::string> notItsOwn(const Standing& alone, const std::optional<Standing>& through) {
  // The film is what its database alone holds: a manifest copied in with a
  // log names nothing.
  if (!through) return "would leave the film unreadable";
  if (through->projectID != alone.projectID)
    return "is another film’s and would have given this one its notes and document";
  // A film's own log only adds to what its database holds: revisions and
  // events only grow, and no row of the grown tables goes.
  if (through->revision < alone.revision || through->lastEvent < alone.lastEvent ||
      through->eventsSoFar != alone.eventsSoFar)
    return "is older than the film’s database and would have taken the film back";
  for (size_t i = 0; i < alone.rows.size() && i < through->rows.size(); ++i)
    if (through->rows[i] < alone.rows[i]) return "is older than the film’s database and would have taken the film back";
  if (through->event != alone.event) return "isn’t the film’s own and would have replaced what its database holds";
  return std::nullopt;
}

namespace {

// A reading of the film through a log that lies where a link points, which
// makes no file anywhere: SQLite opens a log beside the database, following
// no link, and keeps the log's index beside it too, where a link may stand
// as well. This file system opens the log where it lies, keeps the index in
// this program's memory, and only reads: a write, a removal or any other
// file refused.
struct LogElsewhere {
  sqlite3_vfs vfs{};
  sqlite3_vfs* base = nullptr;
  sqlite3_io_methods methods{};
  std::string name, log, journal, target;
  // The log's index, one region of SQLite's asking at a time.
  std::vector<std::unique_ptr<char[]>> index;

  // One file of the reading: the base file system's own after this header.
  struct File {
    sqlite3_file file;
    LogElsewhere* reading;
  };
  static constexpr int baseAt = int((sizeof(File) + 15) / 16 * 16);
  static sqlite3_file* baseOf(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + baseAt);
  }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* given) {
    auto* self = static_cast<LogElsewhere*>(vfs->pAppData);
    auto* wrapper = reinterpret_cast<File*>(file);
    wrapper->file.pMethods = nullptr;
    wrapper->reading = self;
    sqlite3_file* base = baseOf(file);
    base->pMethods = nullptr;
    const char* at = name;
    if (name && (flags & SQLITE_OPEN_WAL) && self->log == name) {
      // Opened as a log, the file would take its mode from a database beside
      // it, which a log elsewhere needn't have; only to read, it needs none.
      flags = (flags & ~SQLITE_OPEN_WAL) | SQLITE_OPEN_TEMP_JOURNAL;
      at = self->target.c_str();
    } else if (!name || !(flags & SQLITE_OPEN_MAIN_DB)) {
      return SQLITE_CANTOPEN;
    }
    // SQLite would wait for good opening a pipe put there since it was looked at.
    struct stat seen {};
    if (::lstat(at, &seen) != 0 || !S_ISREG(seen.st_mode)) return SQLITE_CANTOPEN;
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE)) | SQLITE_OPEN_READONLY;
    const int opened = self->base->xOpen(self->base, at, base, flags, given);
    if (base->pMethods) wrapper->file.pMethods = &self->methods;
    return opened;
  }
  static int remove(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
  static int access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    auto* self = static_cast<LogElsewhere*>(vfs->pAppData);
    // The film through the log is read without a journal beside it, as the
    // database alone is: the open settles one (a pipe there would hold the
    // reading for good).
    if (name && self->journal == name) {
      *result = 0;
      return SQLITE_OK;
    }
    return self->base->xAccess(self->base, name, flags, result);
  }

  static int close(sqlite3_file* file) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods ? base->pMethods->xClose(base) : SQLITE_OK;
  }
  static int read(sqlite3_file* file, void* to, int size, sqlite3_int64 at) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xRead(base, to, size, at);
  }
  static int write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; }
  static int truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_IOERR_TRUNCATE; }
  static int sync(sqlite3_file*, int) { return SQLITE_OK; }
  static int size(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xFileSize(base, size);
  }
  static int lock(sqlite3_file* file, int level) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xLock(base, level);
  }
  static int unlock(sqlite3_file* file, int level) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xUnlock(base, level);
  }
  static int reserved(sqlite3_file* file, int* held) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xCheckReservedLock(base, held);
  }
  static int control(sqlite3_file* file, int op, void* argument) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xFileControl(base, op, argument);
  }
  static int sectorSize(sqlite3_file* file) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xSectorSize(base);
  }
  static int characteristics(sqlite3_file* file) {
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xDeviceCharacteristics(base);
  }
  static int indexMap(sqlite3_file* file, int region, int size, int, void volatile** at) {
    auto& index = reinterpret_cast<File*>(file)->reading->index;
    try {
      while (index.size() <= size_t(region)) index.push_back(std::make_unique<char[]>(size_t(size)));
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    }
    *at = index[size_t(region)].get();
    return SQLITE_OK;
  }
  // The index is this reading's alone: every lock on it is granted.
  static int indexLock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
  static void indexBarrier(sqlite3_file*) { std::atomic_thread_fence(std::memory_order_seq_cst); }
  static int indexUnmap(sqlite3_file* file, int) {
    reinterpret_cast<File*>(file)->reading->index.clear();
    return SQLITE_OK;
  }

  bool registered(sqlite3_vfs* from) {
    base = from;
    vfs.iVersion = 2;
    vfs.szOsFile = baseAt + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    name = "korvessan-log-elsewhere-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    vfs.zName = name.c_str();
    vfs.pAppData = this;
    vfs.xOpen = &open;
    vfs.xDelete = &remove;
    vfs.xAccess = &access;
    vfs.xFullPathname = base->xFullPathname;
    vfs.xRandomness = base->xRandomness;
    vfs.xSleep = base->xSleep;
    vfs.xCurrentTime = base->xCurrentTime;
    vfs.xGetLastError = base->xGetLastError;
    vfs.xCurrentTimeInt64 = base->iVersion >= 2 ? base->xCurrentTimeInt64 : nullptr;
    methods.iVersion = 2;
    methods.xClose = &close;
    methods.xRead = &read;
    methods.xWrite = &write;
    methods.xTruncate = &truncate;
    methods.xSync = &sync;
    methods.xFileSize = &size;
    methods.xLock = &lock;
    methods.xUnlock = &unlock;
    methods.xCheckReservedLock = &reserved;
    methods.xFileControl = &control;
    methods.xSectorSize = &sectorSize;
    methods.xDeviceCharacteristics = &characteristics;
    methods.xShmMap = &indexMap;
    methods.xShmLock = &indexLock;
    methods.xShmBarrier = &indexBarrier;
    methods.xShmUnmap = &indexUnmap;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }
};

// What SQLite answers when the film through the log is no film it can read,
// as against a reading it couldn't make (no memory, a failing disk, a file
// out of reach).
bool aboutTheFilm(int result) {
  switch (result & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
      return true;
    default:
      return false;
  }
}

// Why a reading couldn't be made, and whether another program's lock on
// the database was why.
struct Unread {
  std::string why;
  bool busy = false;
};

// The film through the log at `target`, as `through` reads it; nothing
// where it isn't a film SQLite can read so. `unread` says why the reading
// couldn't be made at all.
std::optional<Standing> throughLogAt(const fs::path& database, const fs::path& target, const Standing& alone,
                                     std::optional<Unread>& unread) {
  LogElsewhere elsewhere;
  elsewhere.target = target.string();
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (!base || !elsewhere.registered(base)) {
    unread = Unread{"SQLite’s file system couldn’t be reached"};
    return std::nullopt;
  }
  sqlite3* db = nullptr;
  struct Closed {
    sqlite3*& db;
    sqlite3_vfs* vfs;
    ~Closed() {
      sqlite3_close_v2(db);
      sqlite3_vfs_unregister(vfs);
    }
  } closed{db, &elsewhere.vfs};
  const int opened =
      sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, elsewhere.name.c_str());
  if (opened != SQLITE_OK) {
    if (!aboutTheFilm(opened)) unread = Unread{db ? sqlite3_errmsg(db) : sqlite3_errstr(opened)};
    return std::nullopt;
  }
  // Only a reading: no checkpoint into the film as it closes, and nothing
  // of it in the temporary folder.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The names SQLite gives the log and a journal, to know them when opened.
  const char* main = sqlite3_db_filename(db, "main");
  if (const char* log = sqlite3_filename_wal(main)) elsewhere.log = log;
  if (const char* journal = sqlite3_filename_journal(main)) elsewhere.journal = journal;
  if (elsewhere.log.empty()) {
    unread = Unread{"SQLite named no log"};
    return std::nullopt;
  }
  const auto step = [&](const char* sql, int64_t bound, auto read) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    bool row = false;
    if (result == SQLITE_OK) {
      if (bound >= 0) sqlite3_bind_int64(statement, 1, bound);
      result = sqlite3_step(statement);
      row = result == SQLITE_ROW && read(statement);
      if (result == SQLITE_ROW || result == SQLITE_DONE) result = SQLITE_OK;
    }
    if (result != SQLITE_OK && !aboutTheFilm(result) && !unread)
      unread = Unread{sqlite3_errmsg(db), (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED};
    sqlite3_finalize(statement);
    return row;
  };
  const auto text = [](sqlite3_stmt* s, int column) {
    const auto* at = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return at ? std::string(at) : std::string();
  };
  if (sqlite3_exec(db, "PRAGMA temp_store = MEMORY; BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    unread = Unread{sqlite3_errmsg(db)};
    return std::nullopt;
  }
  const bool whole = step("PRAGMA integrity_check(1)", -1, [&](sqlite3_stmt* s) { return text(s, 0) == "ok"; });
  if (unread || !whole) return std::nullopt;
  Standing standing;
  if (!step(standingSQL, -1, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return false;
        standing.projectID = text(s, 0);
        standing.revision = sqlite3_column_int64(s, 1);
        standing.lastEvent = sqlite3_column_int64(s, 2);
        return true;
      }))
    return std::nullopt;
  step(eventSQL, alone.lastEvent, [&](sqlite3_stmt* s) {
    standing.event = Standing::Event{text(s, 0), text(s, 1), sqlite3_column_double(s, 2)};
    return true;
  });
  for (const std::string& table : grownTables) {
    int64_t count = 0;
    // A table the film doesn't have yet counts none.
    step(("SELECT COUNT(*) FROM " + table).c_str(), -1, [&](sqlite3_stmt* s) {
      count = sqlite3_column_int64(s, 0);
      return true;
    });
    standing.rows.push_back(count);
  }
  step(eventsSoFarSQL, alone.lastEvent, [&](sqlite3_stmt* s) {
    standing.eventsSoFar = sqlite3_column_int64(s, 0);
    return true;
  });
  if (unread) return std::nullopt;
  return standing;
}

constexpr std::string_view copyPrefix = "korvessan-log-reading-";

}  // namespace

std::optional<LinkedLog> ownLogLinkedTo(const fs::path& database, std::chrono::milliseconds limit) {
  const fs::path link = database.string() + "-wal";
  struct stat seen {};
  if (::lstat(link.c_str(), &seen) != 0 || !S_ISLNK(seen.st_mode)) return std::nullopt;
  std::error_code error;
  const fs::path target = fs::canonical(link, error);
  if (error || !hasFrames(target)) return std::nullopt;
  const auto own = alone(database, false);
  if (!own) return std::nullopt;
  std::optional<Standing> read;
  std::optional<Unread> unread;
  // Another program's lock on the database is waited for as the open's own
  // waits are, and refused as they are.
  const auto waited = DatabaseQueue::waitOnAnother(limit, [&] {
    unread.reset();
    read = throughLogAt(database, target, *own, unread);
    return !unread || !unread->busy;
  });
  if (waited == DatabaseQueue::Waited::ending)
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is closing, so the film wasn’t opened.");
  if (waited != DatabaseQueue::Waited::done) throw DatabaseError(SQLITE_BUSY, "database is locked");
  // Set aside unread, the log would be lost to the film whatever it holds.
  if (unread) return LinkedLog{target, unread->why};
  if (!read || notItsOwn(*own, read)) return std::nullopt;
  // A log whose every change the database already holds loses nothing set aside.
  bool adds = read->revision > own->revision || read->lastEvent > own->lastEvent;
  for (size_t i = 0; i < own->rows.size() && i < read->rows.size(); ++i) adds = adds || read->rows[i] > own->rows[i];
  if (!adds) return std::nullopt;
  return LinkedLog{target, std::nullopt};
}

namespace {

// Whether `path` is `folder` or lies inside it.
bool within(std::string_view path, const std::string& folder) {
  return path.substr(0, folder.size()) == folder && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Whether some running program has `folder` or anything in it open, mapped,
// as its working folder or as its root. The names are read, never followed.
std::vector<bool> inUse(const std::vector<fs::path>& folders, bool& unknown) {
  std::vector<bool> used(folders.size());
  const auto note = [&](std::string_view seen) {
    for (size_t i = 0; i < folders.size(); ++i) used[i] = used[i] || within(seen, folders[i].native());
  };
  const auto linked = [&](const fs::path& link) {
    std::array<char, 4096> name{};
    const ssize_t length = ::readlink(link.c_str(), name.data(), name.size() - 1);
    if (length > 0) note(std::string_view(name.data(), size_t(length)));
  };
  std::error_code error;
  for (fs::directory_iterator process("/proc", error), end; !error && process != end; process.increment(error)) {
    const std::string pid = process->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    linked(process->path() / "cwd");
    linked(process->path() / "root");
    std::error_code unseen;
    for (fs::directory_iterator fd(process->path() / "fd", unseen); !unseen && fd != end; fd.increment(unseen))
      linked(fd->path());
    std::ifstream maps(process->path() / "maps");
    for (std::string line; std::getline(maps, line);)
      if (const auto at = line.find('/'); at != std::string::npos) note(std::string_view(line).substr(at));
  }
  unknown = bool(error);
  return used;
}

// The files an earlier reading made in its folder: the copy of the
// database and what SQLite keeps beside it.
constexpr std::array<const char*, 4> copyFiles = {"project.sqlite", "project.sqlite-wal", "project.sqlite-shm",
                                                  "project.sqlite-journal"};

// Whether what `at` names (relative to `dir`, or `dir` itself when empty) is
// of this user, on the file system `device` and no mount's root: a folder or
// file mounted over a name of the leftover is another's.
bool ownPlain(int dir, const char* at, dev_t device, mode_t type) {
  struct statx seen {};
  if (::statx(dir, at, AT_SYMLINK_NOFOLLOW | (*at ? 0 : AT_EMPTY_PATH), STATX_TYPE | STATX_UID, &seen) != 0)
    return false;
  if ((seen.stx_mode & S_IFMT) != type || seen.stx_uid != ::geteuid() ||
      makedev(seen.stx_dev_major, seen.stx_dev_minor) != device)
    return false;
  return !(seen.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) || !(seen.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

}  // namespace

void clearEndedCopies() {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return;
  const int top = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return;
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } topClosed{top};
  struct stat topSeen {};
  if (::fstat(top, &topSeen) != 0) return;
  // Only this user's, on the temporary folder's own file system: a folder of
  // another's, or one mounted there, is neither ours to judge nor to remove.
  std::vector<fs::path> found;
  std::vector<std::string> names;
  for (fs::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() == copyPrefix.size() + 6 && name.rfind(copyPrefix, 0) == 0 &&
        ownPlain(top, name.c_str(), topSeen.st_dev, S_IFDIR)) {
      std::error_code unresolved;
      const fs::path at = fs::canonical(it->path(), unresolved);
      if (!unresolved) {
        found.push_back(at);
        names.push_back(name);
      }
    }
  }
  if (found.empty()) return;
  // A copy some running program still uses is its own.
  bool unknown = false;
  const std::vector<bool> used = inUse(found, unknown);
  if (unknown) return;
  for (size_t i = 0; i < found.size(); ++i) {
    if (used[i]) continue;
    const int dir = ::openat(top, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) continue;
    const Closed dirClosed{dir};
    // Opened, it must still be the folder judged: nothing moved in its place.
    if (!ownPlain(dir, "", topSeen.st_dev, S_IFDIR)) continue;
    // Only the reading's own files, never what else the folder holds, and
    // never into a folder inside it.
    bool removed = false;
    for (const char* file : copyFiles)
      if (ownPlain(dir, file, topSeen.st_dev, S_IFREG) && ::unlinkat(dir, file, 0) == 0) removed = true;
    const bool gone = ::unlinkat(top, names[i].c_str(), AT_REMOVEDIR) == 0;
    if (!removed && !gone) continue;
    KorvessanLog::warning("Removed the copy of a film’s database that an earlier reading of its log left at " +
                              found[i].string() + " when it was stopped.",
                          "store");
  }
}

FirstReading::FirstReading(const fs::path& folder, std::chrono::milliseconds limit) {
  fd_ = ::open((folder / "manifest.json").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // Without a manifest the open is refused before it reads anything.
  if (fd_ < 0) return;
  const auto waited = DatabaseQueue::waitOnAnother(limit, [this] {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
      // A file system without locks reads alone, as before.
      if (errno != EINTR) return errno != EWOULDBLOCK;
    return true;
  });
  if (waited == DatabaseQueue::Waited::done) return;
  ::close(fd_);
  fd_ = -1;
  if (waited == DatabaseQueue::Waited::ending)
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is closing, so the film wasn’t opened.");
  throw DatabaseError(SQLITE_BUSY, "database is locked");
}

FirstReading::~FirstReading() {
  if (fd_ >= 0) ::close(fd_);
}

fs::path moveAside(const fs::path& file) {
  for (int n = 1;; ++n) {
    const std::string aside = file.string() + ".set-aside-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) store::throwFileError("set aside", file, errno);
  }
}

fs::path setAside(const fs::path& database) {
  const fs::path aside = moveAside(database.string() + "-wal");
  // The index was built from that log by this open alone.
  ::unlink((database.string() + "-shm").c_str());
  return aside;
}

}  // namespace korvessan::FilmLog
