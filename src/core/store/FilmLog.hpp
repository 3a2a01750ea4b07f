#pragma once

// The write-ahead log a film is opened with. SQLite replays any log whose
// header and checksums hold, whoever wrote it: a log copied from another
// film, or an older one of this film, would replace the film's notes and
// document with what it holds. The first program to open a film after a
// crash compares the film as its database alone holds it with the film as
// the log would make it, and sets a log that is not the film's own aside,
// whole, beside the database.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class DatabaseQueue;

namespace FilmLog {

// What tells one film, and one moment of it, from another.
struct Standing {
  std::string projectID;
  int64_t revision = 0;
  int64_t lastEvent = 0;
  // An event row is never changed once written: the one numbered
  // `lastEvent` of the database alone (its kind, summary and time) is
  // still there, the same, through the film's own log.
  struct Event {
    std::string kind, summary;
    double createdAt = 0;
    bool operator==(const Event&) const = default;
  };
  std::optional<Event> event;
  // Rows of the tables nothing ever deletes from, in `grownTables` order: a
  // log's page older than the database's own would drop some, without
  // touching the newest event.
  std::vector<int64_t> rows;
  // Through a log: the events numbered up to the database's own newest.
  int64_t eventsSoFar = 0;
};

// The tables whose rows only grow.
extern const std::vector<std::string> grownTables;

// The processes holding a lock on a file, from the kernel's list: asked
// without a descriptor of our own, whose close would drop every lock this
// process holds on the file.
std::vector<pid_t> lockHolders(const struct stat& file);

// Whether the log at the path holds a frame: SQLite would replay it at the
// first open.
bool hasFrames(const std::filesystem::path& log);

// The film as its database file alone holds it, the log beside it unread,
// or nothing when it can't be read so. `whole` asks SQLite's integrity check
// too, the measure a log read through is held to.
std::optional<Standing> alone(const std::filesystem::path& database, bool whole);

// The film as an open connection reads it, through its log, against what the
// database alone holds; nothing when it isn't whole so.
std::optional<Standing> through(DatabaseQueue& database, const Standing& alone);

// Why a log read through gives the film another standing than its own, or
// nothing when it may be replayed: another film's id than its database
// holds (whatever the manifest beside it names), or an older state than the
// database already holds.
std::optional<std::string> notItsOwn(const Standing& alone, const std::optional<Standing>& through);

// A log of the film's own that a link where its log belongs points to.
struct LinkedLog {
  std::filesystem::path target;
  // Why it couldn't be read there (no memory, a failing disk, a file out of
  // reach); nothing where it was read and holds changes the database lacks.
  std::optional<std::string> unread;
};

// Where the log beside the database is a symbolic link to a log of this
// film's own holding changes its database alone lacks (the log moved away
// and a link left in its place), or to a log that couldn't be read to tell:
// that log. SQLite follows no link there and would open the film without
// them. It is read where it lies, only to read, its index kept in this
// program's memory, so nothing is written anywhere and the folder is left as
// found; a link to anything else (another film's log, an older one, a
// device, nothing) gives nothing. Another program's lock on the database is
// waited for at most `limit`, and refused then as a film another program
// holds.
std::optional<LinkedLog> ownLogLinkedTo(const std::filesystem::path& database, std::chrono::milliseconds limit);

// Removes the copies of a film's database that earlier programs, killed
// while they read a moved log through one, left in the temporary folder
// ("korvessan-log-reading-XXXXXX"), once no running program has a file of
// them open or mapped, or works in one. Only those readings' own files go,
// and never across a mount.
void clearEndedCopies();

// Held by a program while it reads a film's log for the first time and
// perhaps sets it aside: two programs opening the film after a crash at once
// would otherwise both read it, and the second would move aside the log the
// first had just begun to write, or fail to find the log the first had moved.
// A lock of the manifest's, which SQLite never opens: a descriptor of the
// database or its index, closed, would drop SQLite's own locks on them. It
// is waited for as the database's own locks are: at most `limit`, given up
// on a cancel or the ending, and refused then as a film another program
// holds (SQLite's busy error), since a program stopped halfway through its
// reading holds it for good.
class FirstReading {
public:
  FirstReading(const std::filesystem::path& folder, std::chrono::milliseconds limit);
  ~FirstReading();
  FirstReading(const FirstReading&) = delete;
  FirstReading& operator=(const FirstReading&) = delete;

private:
  int fd_ = -1;
};

// Moves the log aside under a name of its own beside the database (never
// over another file) and removes the index built from it; returns the new
// path. Only when no program holds the film.
std::filesystem::path setAside(const std::filesystem::path& database);

// Moves a file aside as `<path>.set-aside-N`, the first N free; returns the
// new path.
std::filesystem::path moveAside(const std::filesystem::path& file);

}  // namespace FilmLog

}  // namespace korvessan
