#include "core/store/ProjectStore.hpp"

#include "core/store/DocumentMemo.hpp"
#include "core/store/FilmLog.hpp"
#include "core/store/FilmManifest.hpp"
#include "core/store/FilmSchema.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/store/StoreSupport.hpp"

#include "core/support/KorvessanLog.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

constexpr const char* databaseName = "project.sqlite";

fs::path standardizedFolder(const fs::path& url) {
  fs::path p = fs::absolute(url).lexically_normal();
  // "/a/b/" and "/a/b" name the same folder.
  if (p.has_parent_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

bool somethingAt(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

constexpr const char* filmFiles[] = {"project.sqlite", "project.sqlite-wal", "project.sqlite-shm",
                                     "project.sqlite-journal", "manifest.json"};

// Removes a film folder made by this program, by its files' names, and only
// when nothing else is left in it.
void removeFilmFolder(const fs::path& folder) noexcept {
  for (const char* name : filmFiles) ::unlink((folder / name).c_str());
  ::rmdir(folder.c_str());
}

// A new film is made in a hidden folder beside its place, named for it and
// for the process making it, and moved into place whole with one rename.
std::string makingPrefix(const fs::path& folder) {
  return "." + folder.filename().string() + ".making-";
}

// The hidden folders of earlier attempts at this film by processes that
// have ended (killed halfway): they were never a film anyone saw.
void removeEndedAttempts(const fs::path& folder) {
  const std::string prefix = makingPrefix(folder);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (ec != std::errc() || end == rest.data() || *end != '-' || pid <= 0) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    // The manifest's own temporary, when the making was killed writing it.
    for (const auto& inside : fs::directory_iterator(entry.path(), error))
      if (inside.path().filename().string().rfind(".manifest.json.", 0) == 0) ::unlink(inside.path().c_str());
    removeFilmFolder(entry.path());
    KorvessanLog::warning(
        "Removed what an earlier attempt to make " + folder.string() + " left half-made when it was stopped.", "store");
  }
}

// The folders made for a new film, undone in reverse when creation fails.
// Only what this call made is removed: the film's own files by name, then
// each folder if it is empty.
class CreatedFolders {
public:
  void makeParents(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path p = folder.parent_path(); !p.empty() && !somethingAt(p); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.root_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0777) == 0)
        made_.push_back(*it);
      else if (errno != EEXIST)
        fail("create the folder", *it);
    }
  }

  // The hidden folder the film is made in.
  fs::path makeTemporary(const fs::path& folder) {
    std::string pattern =
        (folder.parent_path() / (makingPrefix(folder) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail("create the folder", folder);
    // mkdtemp makes it 0700; a film folder is made as any folder is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(pattern.c_str(), 0777 & ~mask);
    film_ = pattern;
    return film_;
  }

  // The film was moved into its place: undoing now removes it there.
  void movedTo(const fs::path& folder) { film_ = folder; }

  void undo() noexcept {
    if (!film_.empty()) {
      removeFilmFolder(film_);
      film_.clear();
    }
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
    made_.clear();
  }

private:
  [[noreturn]] void fail(const char* what, const fs::path& p) {
    int err = errno;
    undo();
    store::throwFileError(what, p, err);
  }
  std::vector<fs::path> made_;
  fs::path film_;
};

void syncFolder(const fs::path& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// Anything at the place, a folder an earlier making left half-made among
// them, is refused alike and left as it is.
KorvessanError filmExists(const fs::path& at) {
  return KorvessanError("project_exists", "A file or project already exists at " + at.string() + ".");
}

}  // namespace

namespace {
// A database file shorter than its own header says it is was cut: opened, it
// would take writes into a film already lost. The header's page count is
// trusted only as SQLite trusts it (its change counter stamped current). The
// header is read through the connection itself, before anything touches the
// file: a descriptor of our own, closed, would drop the locks that the
// process's other connections to this film hold.
// Whether the log beside the database holds a frame, under its header's
// salts, for every page from `first` to `last`: a checkpoint cut short
// (killed, or out of room) copies the film's first page, with its new
// length, before the pages past the file's end, and SQLite reads those from
// the log until the next checkpoint finishes the copy. The log's own
// descriptor is ours to close: SQLite locks only the database and its index.
bool logHoldsPages(const fs::path& database, uint32_t first, uint32_t last) {
  const int fd = ::open((database.string() + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } closed{fd};
  const auto word = [](const unsigned char* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
  };
  unsigned char header[32];
  struct stat seen {};
  if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header) || ::fstat(fd, &seen) != 0) return false;
  const uint32_t pageSize = word(header + 8);
  if ((word(header) & 0xfffffffe) != 0x377f0682 || pageSize < 512 || pageSize > 65536) return false;
  const off_t frameSize = off_t(pageSize) + 24;
  // More pages missing than the log has frames are never all in it.
  if (seen.st_size < 32 || uint64_t(last - first) + 1 > uint64_t(seen.st_size - 32) / uint64_t(frameSize)) return false;
  std::vector<bool> held(size_t(last - first) + 1, false);
  size_t missing = held.size();
  for (off_t at = 32; at + frameSize <= seen.st_size && missing > 0; at += frameSize) {
    unsigned char frame[24];
    if (::pread(fd, frame, sizeof frame, at) != ssize_t(sizeof frame) || std::memcmp(frame + 8, header + 16, 8) != 0)
      break;
    const uint32_t page = word(frame);
    if (page >= first && page <= last && !held[page - first]) {
      held[page - first] = true;
      --missing;
    }
  }
  return missing == 0;
}

void checkNotCutShort(const fs::path& folder, DatabaseQueue& database) {
  constexpr int headerSize = 100;
  auto start = database.readFileStart(headerSize);
  if (!start) return;  // the first use of the connection says why
  const auto byte = [&](int at) { return uint32_t(static_cast<unsigned char>(start->bytes[at])); };
  const auto word = [&](int at) { return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3); };
  bool cut = start->bytes.size() < size_t(headerSize);
  if (!cut && word(24) == word(92)) {
    uint64_t pageSize = byte(16) << 8 | byte(17);
    if (pageSize == 1) pageSize = 65536;
    const uint64_t held = uint64_t(start->size) / pageSize;
    cut = held < word(28) && !logHoldsPages(fs::path(database.path()), uint32_t(held) + 1, word(28));
  }
  if (!cut) return;
  database.markDamaged();
  throw KorvessanError(ProjectStore::damagedCode, "The film’s database at " + folder.string() +
                                                      " has been cut short, so the film can’t be opened.");
}

KorvessanError filmDamaged(const fs::path& folder) {
  return KorvessanError(ProjectStore::damagedCode,
                        "The film’s database at " + folder.string() + " is damaged, so nothing more is saved into it.");
}

// SQLite's quick check reads every page once without matching the indexes
// to their tables: a film cut or overwritten anywhere is found before the
// first write into it.
void checkWhole(const fs::path& folder, DatabaseQueue& database) {
  bool whole = false;
  try {
    auto found = database.read([](Database& db) { return db.fetchValue("PRAGMA quick_check(1)"); });
    whole = found && found->kind() == SQLValue::Kind::text && found->bytes() == "ok";
  } catch (const KorvessanError& e) {
    if (e.code() != ProjectStore::damagedCode) throw;
  }
  if (whole) return;
  database.markDamaged();
  throw KorvessanError(ProjectStore::damagedCode,
                       "The film’s database at " + folder.string() + " is damaged, so the film can’t be opened.");
}

// A database without the tables every film is made with is not a film's:
// opening it as one would make a film's tables inside someone else's file.
void checkIsAFilm(const fs::path& folder, DatabaseQueue& database) {
  auto found = database.read([](Database& db) {
    return db.fetchValue(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('state', 'revisions', 'events', "
        "'idempotency')");
  });
  if (found && found->kind() == SQLValue::Kind::integer && found->integer() == 4) return;
  database.markDamaged();
  throw KorvessanError(ProjectStore::damagedCode, "The database at " + folder.string() +
                                                      " isn’t a Korvessan film’s, so the film can’t be opened.");
}

// The frames the log's index counts, when its two header copies agree.
std::optional<uint32_t> indexedFrames(const std::string& index) {
  std::ifstream in(index, std::ios::binary);
  std::array<char, 96> bytes{};
  if (!in.read(bytes.data(), bytes.size())) return std::nullopt;
  if (std::memcmp(bytes.data(), bytes.data() + 48, 48) != 0 || bytes[12] == 0) return std::nullopt;
  uint32_t frames = 0;
  std::memcpy(&frames, bytes.data() + 16, sizeof frames);
  return frames;
}

// A film whose log was deleted (or replaced by an empty one) while another
// program holds it: that program's index still counts the frames of the log
// it has open, and SQLite here would read them from a log that isn't there.
// Until that program writes again (and saves the log it holds into the
// database), the film is refused as gone, not called damaged.
void checkLogNotGoneUnderAnother(const fs::path& folder, const fs::path& database) {
  const std::string index = database.string() + "-shm", log = database.string() + "-wal";
  struct stat indexSeen {};
  if (::stat(index.c_str(), &indexSeen) != 0) return;
  const auto holders = FilmLog::lockHolders(indexSeen);
  // No holder: the index is an ended program's, rebuilt from the log. This
  // process among them: its own descriptor must not be closed, and its
  // stores see the harm at their next call.
  if (holders.empty() || std::find(holders.begin(), holders.end(), ::getpid()) != holders.end()) return;
  const auto frames = indexedFrames(index);
  if (!frames || *frames == 0) return;
  struct stat logSeen {};
  const bool hasLog = ::stat(log.c_str(), &logSeen) == 0;
  if (hasLog && logSeen.st_size > 32) return;
  // Read again: a checkpoint that empties the log starts its index over first.
  if (indexedFrames(index) != frames) return;
  throw KorvessanError(ProjectStore::goneCode, "The film’s log at " + folder.string() +
                                                   " was deleted while another program had the film open, so the "
                                                   "film can’t be opened until that program saves it again.");
}

// No program holds the film: this open is the one that replays its log.
bool firstToOpen(const fs::path& database) {
  if (!FilmLog::hasFrames(database.string() + "-wal")) return false;
  struct stat indexSeen {};
  return ::stat((database.string() + "-shm").c_str(), &indexSeen) != 0 || FilmLog::lockHolders(indexSeen).empty();
}

// A refused film is left as it was found: without the log and index that
// reading it made beside it.
void leaveAsFound(DatabaseQueue& database, const std::string& logPath, const std::string& indexPath, bool hadLog,
                  bool hadIndex) {
  database.abandon();
  struct stat log;
  const bool emptyLog = ::lstat(logPath.c_str(), &log) == 0 && log.st_size == 0;
  if (!hadLog && emptyLog) ::unlink(logPath.c_str());
  // Made by this open, the index was no one else's.
  if (!hadIndex) ::unlink(indexPath.c_str());
}

KorvessanError filmGone(const fs::path& folder) {
  return KorvessanError(ProjectStore::goneCode,
                        "The film at " + folder.string() +
                            " was deleted, moved or cut short while it was open, so this change wasn’t saved.");
}

// Only the index beside the database was cut: the film is whole, and a
// store opened again reads the index anew from the log.
KorvessanError indexCutShort(const fs::path& folder) {
  return KorvessanError(ProjectStore::goneCode, "The film’s index beside its database at " + folder.string() +
                                                    " was cut short while it was open, so this change wasn’t saved. "
                                                    "Nothing saved was lost: make the change again.");
}

// What is where the film's log or index belongs when it isn't a plain file:
// SQLite refuses a link or a folder there for good, and takes a pipe or a
// device for a disk that fails every write.
std::optional<std::string> oddFile(const std::string& path) {
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0) return std::nullopt;
  return store::oddKind(seen.st_mode);
}

// Whether a program holds the film: its index is locked. An index moved
// away while the program ran, a link left in its place, is still that
// program's (read without it, its log could change under the reading); one
// that is no plain file holds no program's locks.
bool heldByAProgram(const fs::path& database) {
  struct stat indexSeen {};
  const std::string index = database.string() + "-shm";
  return ::stat(index.c_str(), &indexSeen) == 0 && S_ISREG(indexSeen.st_mode) &&
         !FilmLog::lockHolders(indexSeen).empty();
}

// An odd file where the log or the index belongs is set aside whole, as a
// log that isn't the film's own is, when no program holds the film; while
// one does, the files are that program's, and the open is refused saying
// which file to move.
void settleOddFiles(const fs::path& database, std::chrono::milliseconds limit) {
  for (const char* which : {"-wal", "-shm", "-journal"}) {
    const std::string path = database.string() + which;
    const auto kind = oddFile(path);
    if (!kind) continue;
    const std::string_view suffix = which;
    const char* what = suffix == "-wal" ? "log" : suffix == "-shm" ? "index" : "journal";
    if (heldByAProgram(database))
      throw KorvessanError(ProjectStore::goneCode,
                           fmt::format("The film’s {} at {} is {}, not a file, while another program has the film "
                                       "open, so the film can’t be opened. Close that program, move {} out of "
                                       "the film’s folder and open the film again.",
                                       what, path, *kind, fs::path(path).filename().string()));
    // Set aside, a link to the film's own log would open the film without
    // the changes it holds: it is named, with what to do, as an odd
    // database is.
    if (suffix == "-wal")
      if (const auto own = FilmLog::ownLogLinkedTo(database, limit)) {
        const std::string target = own->target.string(), name = fs::path(path).filename().string();
        if (own->unread)
          throw KorvessanError(ProjectStore::damagedCode,
                               fmt::format("The film’s log at {} is {} to {}, not a file, and couldn’t be read "
                                           "there ({}), so the film can’t be opened without the changes it may "
                                           "hold. Put the film’s own {} back in its place: move {} to {}.",
                                           path, *kind, target, *own->unread, name, target, path));
        throw KorvessanError(ProjectStore::damagedCode,
                             fmt::format("The film’s log at {} is {} to {}, not a file, so the film can’t be opened "
                                         "without the changes it holds. Put the film’s own {} back in its place: "
                                         "move {} to {}.",
                                         path, *kind, target, name, target, path));
      }
    const fs::path aside = FilmLog::moveAside(path);
    KorvessanLog::warning(fmt::format("The film’s {} at {} was {}, not a file, so it was set aside as {} and the "
                                      "film opened on its own database.",
                                      what, path, *kind, aside.filename().string()),
                          "store");
  }
}

// The film's id as its database holds it.
std::optional<std::string> databaseFilmID(DatabaseQueue& database) {
  auto id = database.read([](Database& db) {
    return db.fetchValue("SELECT json_extract(CAST(payload AS TEXT), '$.id') FROM state WHERE id = 1");
  });
  if (!id || id->kind() != SQLValue::Kind::text) return std::nullopt;
  return id->bytes();
}

// What names the film is its database. A manifest beside it naming another
// film (copied in with that film's log, say) is set aside whole and written
// again with the database's id, under the first reading's lock, so two
// programs opening the film at once mend it once; where that can't be done
// the film still opens, and the log says why.
void keepManifestToItsDatabase(const fs::path& folder, const std::string& id,
                               std::optional<FilmLog::FirstReading>& reading, std::chrono::milliseconds limit) {
  const auto named = FilmManifest::projectID(folder);
  if (!named || *named == id) return;
  try {
    if (!reading) reading.emplace(folder, limit);
    const auto now = FilmManifest::projectID(folder);
    if (!now || *now == id) return;
    const fs::path aside = FilmLog::moveAside(folder / "manifest.json");
    FilmManifest::write(folder, id);
    KorvessanLog::warning("The manifest of the film at " + folder.string() + " named another film (" + *now +
                              ") than its database holds (" + id + "), so it was set aside whole as " +
                              aside.filename().string() + " and written again for the film its database holds.",
                          "store");
  } catch (const std::exception& e) {
    KorvessanLog::warning("The manifest of the film at " + folder.string() + " names another film (" + *named +
                              ") than its database holds (" + id + "), and couldn’t be written again: " + e.what(),
                          "store");
  }
}
}  // namespace

ProjectStore::ProjectStore(const fs::path& url) : ProjectStore(url, Opening::existing) {}

std::unique_ptr<ProjectStore> ProjectStore::openReadOnly(const fs::path& url) {
  return std::unique_ptr<ProjectStore>(new ProjectStore(url, Opening::readOnly));
}

ProjectStore::~ProjectStore() = default;

ProjectStore::ProjectStore(const fs::path& url, Opening opening)
    : url_(standardizedFolder(url)), memo_(std::make_unique<DocumentMemo>()) {
  const bool creating = opening == Opening::creating;
  fs::path databasePath = url / databaseName;
  if (!creating) {
    struct stat seen {};
    if (::lstat(databasePath.c_str(), &seen) != 0)
      throw KorvessanError("project_not_found", "No Korvessan project at " + url.string() + ".");
    // SQLite would wait for good on a pipe, read a device as a film cut short
    // and put a link's log beside another folder's database.
    if (auto kind = store::oddKind(seen.st_mode))
      throw KorvessanError(damagedCode, "The film’s database at " + databasePath.string() + " is " + *kind +
                                            ", not a file, so the film can’t be opened. Put the film’s own " +
                                            databaseName + " back in its place.");
    FilmManifest::check(url);
  }
  if (opening == Opening::readOnly) {
    DatabaseConfiguration configuration;
    configuration.readOnly = true;
    database_ = std::make_shared<DatabaseQueue>(databasePath.string(), configuration);
    checkNotCutShort(url, *database_);
    return;
  }
  DatabaseConfiguration configuration;
  configuration.whenFileReplaced = [folder = url_] { return filmGone(folder); };
  configuration.whenIndexCut = [folder = url_] { return indexCutShort(folder); };
  configuration.whenDamaged = [folder = url_] { return filmDamaged(folder); };
  // The manifest is the film's own, written once: one deleted under the
  // store is written back, with the id its database holds, so the film
  // opens after its ending.
  auto filmID = std::make_shared<std::optional<std::string>>();
  if (!creating)
    configuration.beforeWriting = [folder = fs::path(url), filmID] {
      std::error_code error;
      if (*filmID && fs::exists(folder, error) && !fs::exists(folder / "manifest.json", error)) {
        try {
          FilmManifest::write(folder, **filmID);
        } catch (const std::exception& e) {
          KorvessanLog::warning(std::string("Couldn’t write the film’s manifest back: ") + e.what(), "store");
        }
      }
    };
  // A refused film is left as it was found: without the log and index that
  // reading it made beside it.
  const std::string logPath = databasePath.string() + "-wal", indexPath = databasePath.string() + "-shm";
  // Another program reading the same log first is waited for: it then holds
  // the film, its log read and kept or set aside. The open's waits on other
  // programs, however many, share the one limit.
  const DatabaseQueue::WaitsUntil oneLimit(std::chrono::steady_clock::now() + configuration.busyTimeout);
  std::optional<FilmLog::FirstReading> firstReading;
  if (!creating && (FilmLog::hasFrames(logPath) || oddFile(logPath) || oddFile(indexPath) ||
                    oddFile(databasePath.string() + "-journal"))) {
    firstReading.emplace(url, configuration.busyTimeout);
    // What an earlier program killed in the middle of such a reading left
    // goes, when no program holds the film: the reading is this open's.
    if (!heldByAProgram(databasePath)) FilmLog::clearEndedCopies();
  }
  if (!creating) settleOddFiles(databasePath, configuration.busyTimeout);
  const bool hadLog = somethingAt(logPath), hadIndex = somethingAt(indexPath);
  if (!creating && hadIndex) checkLogNotGoneUnderAnother(url, databasePath);
  // The first program to open the film after a crash replays its log: what
  // the database holds alone is read first, to tell a log that isn't the
  // film's own.
  const std::optional<FilmLog::Standing> alone =
      !creating && firstToOpen(databasePath) ? FilmLog::alone(databasePath, false) : std::nullopt;
  database_ = std::make_shared<DatabaseQueue>(databasePath.string(), configuration);
  if (!creating) {
    std::optional<std::string> notItsOwn;
    try {
      checkNotCutShort(url, *database_);
      checkWhole(url, *database_);
      checkIsAFilm(url, *database_);
      if (alone)
        if ((notItsOwn = FilmLog::notItsOwn(*alone, FilmLog::through(*database_, *alone))))
          if (!FilmLog::alone(databasePath, true)) notItsOwn.reset();
    } catch (const KorvessanError& e) {
      // Damaged through its log, the film may still be whole without it.
      if (alone && e.code() == std::string(damagedCode) && FilmLog::alone(databasePath, true))
        notItsOwn = FilmLog::notItsOwn(*alone, std::nullopt);
      if (!notItsOwn) {
        leaveAsFound(*database_, logPath, indexPath, hadLog, hadIndex);
        throw;
      }
    } catch (...) {
      leaveAsFound(*database_, logPath, indexPath, hadLog, hadIndex);
      throw;
    }
    if (notItsOwn) {
      database_->abandon();
      database_.reset();
      const fs::path aside = FilmLog::setAside(databasePath);
      KorvessanLog::warning("The log beside the film’s database at " + url_.string() + " " + *notItsOwn +
                                ", so it was set aside whole as " + aside.filename().string() +
                                " and the film opened on its own database.",
                            "store");
      database_ = std::make_shared<DatabaseQueue>(databasePath.string(), configuration);
      try {
        checkNotCutShort(url, *database_);
        checkWhole(url, *database_);
        checkIsAFilm(url, *database_);
      } catch (...) {
        leaveAsFound(*database_, logPath, indexPath, false, false);
        throw;
      }
    }
    *filmID = databaseFilmID(*database_);
    if (*filmID) keepManifestToItsDatabase(url_, **filmID, firstReading, configuration.busyTimeout);
  }
  // This connection now holds the index: a program opening the film from
  // here on finds the log read.
  firstReading.reset();
  OpenFilms::note(database_);
  // Room for a film's state and its newest revision in the page cache (the
  // default holds 2 MiB), so a commit reads the state it wrote last from
  // memory rather than from the file.
  database_->writeWithoutTransaction([](Database& db) { db.execute("PRAGMA cache_size = -16384"); });
  if (creating) {
    database_->writeWithoutTransaction([](Database& db) {
      db.execute("PRAGMA journal_mode = WAL");
      db.execute("PRAGMA synchronous = FULL");
    });
    database_->write([](Database& db) { schema::createBase(db); });
  }
  database_->write([](Database& db) {
    schema::createEveryOpenTables(db);
    schema::ensurePhase2Tables(db);
    schema::ensureNoteNumbers(db);
  });
}

std::unique_ptr<ProjectStore> ProjectStore::create(const fs::path& at, const std::string& name) {
  fs::path folder = standardizedFolder(at);
  if (somethingAt(folder)) throw filmExists(at);
  CreatedFolders created;
  created.makeParents(folder);
  removeEndedAttempts(folder);
  // Made whole out of sight and moved into place with one rename: a film is
  // at its place with its manifest and its first revision, or not at all.
  const fs::path making = created.makeTemporary(folder);
  try {
    {
      ProjectStore store(making, Opening::creating);
      Project document(name);
      Blob bytes = store::payload(document);
      store.database().write([&](Database& db) {
        db.execute("INSERT INTO state (id, payload, revision) VALUES (1, ?, 0)", {bytes});
        db.execute("INSERT INTO revisions (revision, payload, summary, created_at) VALUES (0, ?, ?, ?)",
                   {bytes, "Created project", store::now()});
        store::writeEvent(db, "project.created", 0, "Created " + name);
      });
      FilmManifest::write(making, document.id);
      // Checkpointed into project.sqlite, and the log let go, before it moves.
      store.database().close();
    }
    if (::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
      int err = errno;
      if (err == EEXIST || err == ENOTEMPTY) throw filmExists(at);
      store::throwFileError("create the folder", folder, err);
    }
    created.movedTo(folder);
    syncFolder(folder.parent_path());
    return std::make_unique<ProjectStore>(folder);
  } catch (...) {
    created.undo();
    throw;
  }
}

}  // namespace korvessan

namespace korvessan {
int64_t ProjectStore::revision() {
  return database_->read([](Database& db) { return store::currentRevision(db); });
}
}  // namespace korvessan
