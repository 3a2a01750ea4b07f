// A log found beside a film's database at its first open after a crash is
// replayed only when it is the film's own: one copied from another film, or
// an older log of the same film, is set aside whole and the film opens on
// its own database.

#include "core/db/DatabaseQueue.hpp"
#include "core/store/FilmManifest.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/KorvessanLog.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace foreign_log_test {

void writeNotes(ProjectStore& store, int count, const std::string& lead) {
  for (int i = 0; i < count; ++i)
    store.notes().addComment(lead + " " + std::to_string(i), "director", std::nullopt, store.revision(), std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt);
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log of a film some program holds, as that program leaves it when it
// is killed: the connection still open, nothing checkpointed.
std::string logOfAnOpenFilm(const fs::path& film) {
  const std::string log = bytesOf(film / "project.sqlite-wal");
  EXPECT_GT(log.size(), 32u * 1024);
  return log;
}

void putLog(const fs::path& film, const std::string& log) {
  std::ofstream(film / "project.sqlite-wal", std::ios::binary) << log;
}

std::vector<fs::path> setAside(const fs::path& film) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(film))
    if (entry.path().filename().string().rfind("project.sqlite-wal.set-aside-", 0) == 0) found.push_back(entry.path());
  return found;
}

struct Warnings {
  Warnings() {
    KorvessanLog::setObserver([this](KorvessanLog::Level level, const std::string&, const std::string& message) {
      if (level != KorvessanLog::Level::warning || message.find("set aside") == std::string::npos) return;
      std::lock_guard lock(mutex);
      lines.push_back(message);
    });
  }
  ~Warnings() { KorvessanLog::setObserver({}); }
  size_t count() {
    std::lock_guard lock(mutex);
    return lines.size();
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

}  // namespace foreign_log_test

using namespace foreign_log_test;

TEST(ForeignLog, ALogThatIsNotTheFilmsOwnIsSetAsideAndTheFilmOpensOnItsOwnDatabase) {
  struct Case {
    const char* name;
    // Leaves the film closed with a log beside it; returns that log's bytes.
    std::function<std::string(const fs::path& film, const fs::path& temp)> leave;
    size_t notes;
    const char* lead;
    bool setAside;
    // The manifest copied in names the other film: set aside and written again.
    bool manifestAside = false;
  };
  const auto otherFilmsLog = [](const fs::path& film, const fs::path& temp, bool withManifest, bool withLog) {
    writeNotes(*std::make_unique<ProjectStore>(film), 30, "ours");
    const fs::path other = temp / "Other.korvessan";
    ProjectStore::create(other, "Film");
    auto store = std::make_unique<ProjectStore>(other);
    writeNotes(*store, 30, "theirs");
    const std::string log = logOfAnOpenFilm(other);
    if (withLog) putLog(film, log);
    if (withManifest)
      fs::copy_file(other / "manifest.json", film / "manifest.json", fs::copy_options::overwrite_existing);
    return withLog ? log : std::string();
  };
  const Case cases[] = {
      {"another film's log, made the same way",
       [](const fs::path& film, const fs::path& temp) {
         writeNotes(*std::make_unique<ProjectStore>(film), 30, "ours");
         const fs::path other = temp / "Other.korvessan";
         ProjectStore::create(other, "Film");
         auto store = std::make_unique<ProjectStore>(other);
         writeNotes(*store, 30, "theirs");
         const std::string log = logOfAnOpenFilm(other);
         putLog(film, log);
         return log;
       },
       30, "ours", true},
      // What names the film is its database: the manifest that came with
      // the log is another's too.
      {"another film's log, copied in with its manifest",
       [&](const fs::path& film, const fs::path& temp) { return otherFilmsLog(film, temp, true, true); }, 30, "ours",
       true, true},
      {"another film's manifest alone",
       [&](const fs::path& film, const fs::path& temp) { return otherFilmsLog(film, temp, true, false); }, 30, "ours",
       false, true},
      {"an older log of the same film",
       [](const fs::path& film, const fs::path&) {
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 10, "ours");
         const std::string old = logOfAnOpenFilm(film);
         writeNotes(*store, 20, "ours");
         store.reset();
         putLog(film, old);
         return old;
       },
       30, "ours", true},
      // The footage index rebuilt once leaves free pages, which the later
      // run's new leaves take: the old log's pages are then leaves the later
      // run went on filling, its newest event on a page the log never held.
      {"an older log of the same film, replayed after a crash, whose pages a later run went on filling",
       [](const fs::path& film, const fs::path& temp) {
         {
           ProjectStore store(film);
           writeNotes(store, 100, "ours");
           std::vector<IndexSearchRow> rows;
           for (int i = 0; i < 400; ++i)
             rows.push_back(IndexSearchRow{"shot-" + std::to_string(i), "asset-a", IndexSearchRow::Kind::words,
                                           std::string(300, 'a'), double(i), std::nullopt});
           store.index().replaceSearchRows("asset-a", rows);
           store.index().replaceSearchRows("asset-a", {});
         }
         const fs::path crashed = temp / "Crashed.korvessan";
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 1, "ours");
         const std::string old = bytesOf(film / "project.sqlite-wal");
         fs::create_directory(crashed);
         for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
           fs::copy_file(film / name, crashed / name);
         store.reset();
         fs::remove_all(film);
         fs::rename(crashed, film);
         writeNotes(*std::make_unique<ProjectStore>(film), 80, "ours");
         putLog(film, old);
         return old;
       },
       181, "ours", true},
      {"the film's own log, left by a crash",
       [](const fs::path& film, const fs::path& temp) {
         const fs::path crashed = temp / "Crashed.korvessan";
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 30, "ours");
         fs::create_directory(crashed);
         for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
           fs::copy_file(film / name, crashed / name);
         store.reset();
         fs::remove_all(film);
         fs::rename(crashed, film);
         return std::string();
       },
       30, "ours", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    const std::string id = ProjectStore::create(film, "Film")->read().id;
    const std::string manifest = bytesOf(film / "manifest.json");
    const std::string log = c.leave(film, temp.path());
    const std::string copiedManifest = bytesOf(film / "manifest.json");
    Warnings warnings;
    {
      ProjectStore store(film);
      const auto notes = store.notes().notes();
      ASSERT_EQ(notes.size(), c.notes);
      for (const auto& note : notes) EXPECT_EQ(note.text.rfind(c.lead, 0), 0u) << note.text;
      EXPECT_EQ(store.read().id, id);
      EXPECT_EQ(FilmManifest::projectID(film), id);
      // The film goes on from its own state.
      writeNotes(store, 1, "ours");
    }
    EXPECT_EQ(bytesOf(film / "manifest.json"), manifest);
    const size_t said = size_t(c.setAside) + size_t(c.manifestAside);
    EXPECT_EQ(warnings.count(), said);
    EXPECT_EQ(fs::exists(film / "manifest.json.set-aside-1"), c.manifestAside);
    if (c.manifestAside) {
      EXPECT_EQ(bytesOf(film / "manifest.json.set-aside-1"), copiedManifest) << "kept whole";
    }
    const auto aside = setAside(film);
    if (!c.setAside) {
      EXPECT_TRUE(aside.empty());
      continue;
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(bytesOf(aside[0]), log) << "the log is kept whole";
    // Said once: the next open finds nothing to set aside.
    EXPECT_EQ(ProjectStore(film).notes().notes().size(), c.notes + 1);
    EXPECT_EQ(warnings.count(), said);
    EXPECT_EQ(setAside(film).size(), 1u);
    EXPECT_EQ(sqliteShell((film / "project.sqlite").string(), "PRAGMA integrity_check"), "ok\n");
  }
}

// Where the log or the index belongs, something that is not a plain file:
// SQLite refuses a link or a folder there for good, and takes a pipe or a
// device for a disk that fails every note. With no program holding the film
// it is set aside as it is, and the film opens on its own database.
TEST(ForeignLog, AnOddFileWhereTheLogOrIndexBelongsIsSetAsideAndTheFilmOpens) {
  struct Case {
    const char* name;
    const char* file;
    // Puts the odd file in place; answers false where this system can't make one.
    std::function<bool(const fs::path& at, const fs::path& film, const fs::path& temp)> make;
    mode_t type;
    size_t notes = 30;
  };
  const auto otherFilmsLog = [](const fs::path& temp) {
    const fs::path other = temp / "Other.korvessan";
    ProjectStore::create(other, "Other");
    auto* kept = new ProjectStore(other);  // left open, as a killed program leaves it
    writeNotes(*kept, 30, "theirs");
    const fs::path log = temp / "other-log";
    fs::copy_file(other / "project.sqlite-wal", log);
    delete kept;
    return log;
  };
  const Case cases[] = {
      {"a link to another film's log", "project.sqlite-wal",
       [&](const fs::path& at, const fs::path&, const fs::path& temp) {
         fs::create_symlink(otherFilmsLog(temp), at);
         return true;
       },
       S_IFLNK},
      {"a link to the film's own log, moved away", "project.sqlite-wal",
       [](const fs::path& at, const fs::path& film, const fs::path& temp) {
         // Its notes are in the database once it has closed.
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 5, "ours, later");
         fs::copy_file(film / "project.sqlite-wal", temp / "moved-log");
         store.reset();
         fs::create_symlink(temp / "moved-log", at);
         return true;
       },
       S_IFLNK, 35},
      {"a folder", "project.sqlite-wal",
       [](const fs::path& at, const fs::path&, const fs::path&) {
         fs::create_directory(at);
         std::ofstream(at / "inside") << "kept";
         return true;
       },
       S_IFDIR},
      {"a named pipe", "project.sqlite-wal",
       [](const fs::path& at, const fs::path&, const fs::path&) { return ::mkfifo(at.c_str(), 0644) == 0; }, S_IFIFO},
      {"a device", "project.sqlite-wal",
       [](const fs::path& at, const fs::path&, const fs::path&) {
         return ::mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
       },
       S_IFCHR},
      {"a folder where the index belongs", "project.sqlite-shm",
       [](const fs::path& at, const fs::path&, const fs::path&) { return fs::create_directory(at); }, S_IFDIR},
      {"a named pipe where the index belongs", "project.sqlite-shm",
       [](const fs::path& at, const fs::path&, const fs::path&) { return ::mkfifo(at.c_str(), 0644) == 0; }, S_IFIFO},
      // SQLite reads a journal beside the database as it opens it.
      {"a named pipe where a journal would be", "project.sqlite-journal",
       [](const fs::path& at, const fs::path&, const fs::path&) { return ::mkfifo(at.c_str(), 0644) == 0; }, S_IFIFO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    writeNotes(*std::make_unique<ProjectStore>(film), 30, "ours");
    const fs::path at = film / c.file;
    if (!c.make(at, film, temp.path())) {
      std::cout << "[ SKIPPED  ] " << c.name << ": this system made none\n";
      continue;
    }
    Warnings warnings;
    {
      ProjectStore store(film);
      const auto notes = store.notes().notes();
      EXPECT_EQ(notes.size(), c.notes);
      for (const auto& note : notes) EXPECT_EQ(note.text.rfind("ours", 0), 0u) << note.text;
      // It takes notes, where the odd file made every one fail.
      writeNotes(store, 1, "ours");
    }
    struct stat aside {};
    ASSERT_EQ(::lstat((at.string() + ".set-aside-1").c_str(), &aside), 0) << "set aside as it was";
    EXPECT_EQ(aside.st_mode & S_IFMT, c.type);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.lines[0].find(at.string()), std::string::npos) << warnings.lines[0];
    EXPECT_EQ(ProjectStore(film).notes().notes().size(), c.notes + 1);
    EXPECT_EQ(sqliteShell((film / "project.sqlite").string(), "PRAGMA integrity_check"), "ok\n");
    if (c.type == S_IFLNK) {
      EXPECT_TRUE(fs::is_regular_file(fs::read_symlink(at.string() + ".set-aside-1")));
    }
  }
}

// While another program holds the film, the files beside it are that
// program's: an odd one is named, with what to do, and nothing is moved.
// Its index moved away too, a link left in its place, the film is still
// that program's, whose log may change under a reading.
TEST(ForeignLog, AnOddLogBesideAFilmAnotherProgramHoldsIsRefusedByName) {
  for (const bool indexToo : {false, true}) {
    SCOPED_TRACE(indexToo ? "its index moved away too" : "its index in place");
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    auto holder = std::make_unique<ProjectStore>(film);
    writeNotes(*holder, 3, "ours");
    fs::rename(film / "project.sqlite-wal", temp / "moved-log");
    fs::create_symlink(temp / "moved-log", film / "project.sqlite-wal");
    if (indexToo) {
      fs::rename(film / "project.sqlite-shm", temp / "moved-index");
      fs::create_symlink(temp / "moved-index", film / "project.sqlite-shm");
    }
    try {
      ProjectStore store(film);
      ADD_FAILURE() << "the film opened";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), ProjectStore::goneCode);
      EXPECT_EQ(e.message(), "The film’s log at " + (film / "project.sqlite-wal").string() +
                                 " is a symbolic link, not a file, while another program has the film open, so the "
                                 "film can’t be opened. Close that program, move project.sqlite-wal out of the "
                                 "film’s folder and open the film again.");
    }
    EXPECT_TRUE(fs::is_symlink(film / "project.sqlite-wal"));
    EXPECT_FALSE(fs::exists(film / "project.sqlite-wal.set-aside-1"));
    holder.reset();
  }
}

// A film killed with notes only in its log, the log then moved out of its
// folder and a link left in its place: set aside as any odd log is, the
// link would open the film without them. It is refused by name, with what
// to do, and the folder left as found; put back, the log opens the film
// whole. Its index moved away too, a link in its place, the log is still
// read where it lies, and refused.
TEST(ForeignLog, ALinkToTheFilmsOwnLogMovedAwayIsRefusedByNameAndNothingIsLost) {
  enum class Index { none, left, linked };
  for (const Index index : {Index::none, Index::left, Index::linked}) {
    const bool withIndex = index != Index::none;
    SCOPED_TRACE(index == Index::none   ? "without an index"
                 : index == Index::left ? "with the index the killed program left"
                                        : "with the index moved away too, a link in its place");
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    {
      const fs::path crashed = temp / "Crashed.korvessan";
      auto store = std::make_unique<ProjectStore>(film);
      writeNotes(*store, 30, "ours");
      fs::create_directory(crashed);
      for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal", "project.sqlite-shm"})
        if (withIndex || name != std::string("project.sqlite-shm")) fs::copy_file(film / name, crashed / name);
      store.reset();
      fs::remove_all(film);
      fs::rename(crashed, film);
    }
    const fs::path log = film / "project.sqlite-wal", moved = temp / "moved-log";
    fs::rename(log, moved);
    fs::create_symlink(moved, log);
    const fs::path indexPath = film / "project.sqlite-shm", movedIndex = temp / "moved-index";
    if (index == Index::linked) {
      fs::rename(indexPath, movedIndex);
      fs::create_symlink(movedIndex, indexPath);
    }
    const std::string movedBytes = bytesOf(moved);
    const auto listing = [&] {
      std::map<std::string, std::string> files;
      for (const auto& entry : fs::directory_iterator(film))
        files[entry.path().filename()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry).string() : "";
      return files;
    };
    const auto before = listing();
    try {
      ProjectStore store(film);
      ADD_FAILURE() << "the film opened with " << store.notes().notes().size() << " notes";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), ProjectStore::damagedCode);
      EXPECT_EQ(e.message(), "The film’s log at " + log.string() + " is a symbolic link to " + moved.string() +
                                 ", not a file, so the film can’t be opened without the changes it holds. Put the "
                                 "film’s own project.sqlite-wal back in its place: move " +
                                 moved.string() + " to " + log.string() + ".");
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(bytesOf(moved), movedBytes);
    fs::remove(log);
    fs::rename(moved, log);
    if (index == Index::linked) {
      fs::remove(indexPath);
      fs::rename(movedIndex, indexPath);
    }
    EXPECT_EQ(ProjectStore(film).notes().notes().size(), 30u);
  }
}

// The first reading of a film's log is waited for as the database's own
// locks are: a program stopped while it holds it (here, this test holding
// its lock) keeps an open waiting no longer than the limit, and a cancel
// gives the wait up at once. Either is refused as a film another program
// holds.
TEST(ForeignLog, AnOpenWaitsForAnotherProgramsFirstReadingAtMostTheLimit) {
  TempFolder temp;
  const fs::path film = temp / "Film.korvessan";
  ProjectStore::create(film, "Film");
  {
    // A log with frames beside the database, as a crash leaves it.
    const fs::path crashed = temp / "Crashed.korvessan";
    auto store = std::make_unique<ProjectStore>(film);
    writeNotes(*store, 3, "ours");
    fs::create_directory(crashed);
    for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
      fs::copy_file(film / name, crashed / name);
    store.reset();
    fs::remove_all(film);
    fs::rename(crashed, film);
  }
  const int reading = ::open((film / "manifest.json").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  ASSERT_EQ(::flock(reading, LOCK_EX), 0);
  std::stop_source cancelled;
  cancelled.request_stop();
  const struct {
    const char* name;
    std::function<void()> open;
  } waits[] = {
      {"at the limit",
       [&] {
         DatabaseQueue::WaitsUntil limit(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
         ProjectStore store(film);
       }},
      {"cancelled",
       [&] {
         DatabaseQueue::GivesUpWhen givesUp(cancelled.get_token());
         ProjectStore store(film);
       }},
  };
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.name);
    auto opened = std::async(std::launch::async, [&] {
      try {
        wait.open();
      } catch (const DatabaseError& e) {
        return e.isBusy() ? std::string("busy") : e.message();
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
      return std::string("opened");
    });
    const bool answered = opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the open waited on past its limit";
    if (!answered) ::flock(reading, LOCK_UN);  // so the open ends
    EXPECT_EQ(opened.get(), answered ? "busy" : "opened");
    if (!answered) ::flock(reading, LOCK_EX);
  }
  ::close(reading);
  // Once let go, the film opens with its log read.
  EXPECT_EQ(ProjectStore(film).notes().notes().size(), 3u);
}

// The film's database or its manifest in place but not a plain file: SQLite
// would take a pipe for a disk that fails and put a link's log beside
// another folder's database, and reading a pipe for a manifest waits for
// good. Each is refused at once, naming the file and what to do, and the
// folder is left as it was found.
TEST(ForeignLog, AnOddDatabaseOrManifestIsRefusedByNameAndTheFolderLeftAsFound) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const fs::path& at, const fs::path& temp)> make;
    std::string code, kind;
  };
  const Case cases[] = {
      {"the database a named pipe", "project.sqlite",
       [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0644); }, "project_damaged", "a named pipe"},
      {"the database a folder", "project.sqlite", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
       "project_damaged", "a folder"},
      {"the database a link to another film's", "project.sqlite",
       [](const fs::path& at, const fs::path& temp) {
         ProjectStore::create(temp / "Other.korvessan", "Other");
         fs::create_symlink(temp / "Other.korvessan" / "project.sqlite", at);
       },
       "project_damaged", "a symbolic link"},
      {"the manifest a named pipe", "manifest.json",
       [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0644); }, "unsupported_project", "a named pipe"},
      {"the manifest a device", "manifest.json",
       [](const fs::path& at, const fs::path&) { ::mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 3)); },
       "unsupported_project", "a device"},
      // A socket can't even be opened: its open fails before it could be looked at.
      {"the manifest a socket", "manifest.json",
       [](const fs::path& at, const fs::path&) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
         if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fs::remove(at);
         ::close(fd);
       },
       "unsupported_project", "a socket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    const fs::path at = film / c.file;
    fs::remove(at);
    c.make(at, temp.path());
    struct stat made {};
    if (::lstat(at.c_str(), &made) != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": this system made none\n";
      continue;
    }
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(film)) before.push_back(entry.path().filename());
    auto opened = std::async(std::launch::async, [&]() -> std::optional<KorvessanError> {
      try {
        ProjectStore store(film);
      } catch (const KorvessanError& e) {
        return e;
      }
      return std::nullopt;
    });
    const bool answered = opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the open waited for good";
    if (!answered) {
      // A writer come and gone ends the read of a pipe.
      const int writer = ::open(at.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    const auto refused = opened.get();
    ASSERT_TRUE(refused) << "the film opened";
    EXPECT_EQ(refused->code(), c.code);
    EXPECT_EQ(refused->message(), std::string(c.file == std::string("manifest.json") ? "The film’s manifest at "
                                                                                     : "The film’s database at ") +
                                      at.string() + " is " + c.kind +
                                      ", not a file, so the film can’t be opened. "
                                      "Put the film’s own " +
                                      c.file + " back in its place.");
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(film)) after.push_back(entry.path().filename());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
}

namespace foreign_log_test {

// A film killed with 30 notes only in its log, then its log and (unless
// told) its index moved out of its folder with a link left in each place.
struct MovedAway {
  explicit MovedAway(const fs::path& temp, bool andIndex = true)
      : film(temp / "Film.korvessan"),
        log(film / "project.sqlite-wal"),
        index(film / "project.sqlite-shm"),
        movedLog(temp / "moved-log"),
        movedIndex(temp / "moved-index"),
        indexToo(andIndex) {
    ProjectStore::create(film, "Film");
    const fs::path crashed = temp / "Crashed.korvessan";
    auto store = std::make_unique<ProjectStore>(film);
    writeNotes(*store, 30, "ours");
    fs::copy(film, crashed);
    store.reset();
    fs::remove_all(film);
    fs::rename(crashed, film);
    fs::rename(log, movedLog);
    fs::create_symlink(movedLog, log);
    if (indexToo) {
      fs::rename(index, movedIndex);
      fs::create_symlink(movedIndex, index);
    }
    logBytes = bytesOf(movedLog);
    before = listing();
  }
  std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(film))
      files[entry.path().filename()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry).string() : "";
    return files;
  }
  // The open, refused as a link to the film's own log is; the folder left as found.
  void expectRefused() const {
    try {
      ProjectStore store(film);
      ADD_FAILURE() << "the film opened with " << store.notes().notes().size() << " notes";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), ProjectStore::damagedCode);
      EXPECT_EQ(e.message(), "The film’s log at " + log.string() + " is a symbolic link to " + movedLog.string() +
                                 ", not a file, so the film can’t be opened without the changes it holds. Put the "
                                 "film’s own project.sqlite-wal back in its place: move " +
                                 movedLog.string() + " to " + log.string() + ".");
    }
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(bytesOf(movedLog), logBytes);
  }
  // Put back as the refusal says, the film opens with every note.
  void expectWholeOncePutBack() const {
    fs::remove(log);
    fs::rename(movedLog, log);
    if (indexToo) {
      fs::remove(index);
      fs::rename(movedIndex, index);
    }
    EXPECT_EQ(ProjectStore(film).notes().notes().size(), 30u);
  }
  fs::path film, log, index, movedLog, movedIndex;
  bool indexToo;
  std::string logBytes;
  std::map<std::string, std::string> before;
};

// The temporary folder this process names, for as long as it lives.
class TemporaryFolderNamed {
public:
  explicit TemporaryFolderNamed(const fs::path& folder) {
    if (const char* now = std::getenv("TMPDIR")) before_ = now;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderNamed() {
    if (before_)
      ::setenv("TMPDIR", before_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

private:
  std::optional<std::string> before_;
};

// No file of this process grows past `bytes` while it lives: a write past it
// fails, as on a disk with that little room.
class FilesNoLargerThan {
public:
  explicit FilesNoLargerThan(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before_;
    small.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~FilesNoLargerThan() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_);
  }

private:
  rlimit before_{};
  void (*signal_)(int) = nullptr;
};

}  // namespace foreign_log_test

// The log and index of a killed film moved away, links left in their places:
// the log is read where it lies whatever the temporary folder is, and
// nothing of the database's size is written anywhere (every file of this
// process kept far smaller than the database while it opens). The open is
// refused by name as it is with any other temporary folder, never made
// without the notes the log holds.
TEST(ForeignLog, ALinkToTheFilmsOwnLogIsRefusedByNameWhateverTheTemporaryFolder) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& temp)> make;
    bool littleRoom = false;
  };
  const Case cases[] = {
      {"a folder that doesn't exist", [](const fs::path& temp) { return temp / "no-such-folder"; }},
      {"a plain file",
       [](const fs::path& temp) {
         std::ofstream(temp / "a-file") << "kept";
         return temp / "a-file";
       }},
      {"a named pipe",
       [](const fs::path& temp) {
         ::mkfifo((temp / "a-pipe").c_str(), 0644);
         return temp / "a-pipe";
       }},
      {"a folder with far less room than the database",
       [](const fs::path& temp) {
         fs::create_directory(temp / "tmp");
         return temp / "tmp";
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const MovedAway film(temp.path());
    const fs::path folder = c.make(temp.path());
    {
      const TemporaryFolderNamed named(folder);
      std::optional<FilesNoLargerThan> room;
      if (c.littleRoom) room.emplace(fs::file_size(film.film / "project.sqlite") / 8);
      film.expectRefused();
    }
    if (c.littleRoom) {
      EXPECT_TRUE(fs::is_empty(folder));
    }
    film.expectWholeOncePutBack();
  }
}

// An earlier program read such a log through a copy of the film's database
// in the temporary folder; killed there, it left the copy behind. The first
// reading of a film's log clears what a program no longer running left so,
// and leaves alone one a running program still has open.
TEST(ForeignLog, ACopyAKilledProgramLeftInTheTemporaryFolderIsClearedByALaterOpen) {
  TempFolder temp;
  const MovedAway film(temp.path());
  const fs::path folder = temp / "tmp", copy = folder / "korvessan-log-reading-Xq3zTb";
  fs::create_directory(folder);
  const fs::path precious = temp / "precious";
  fs::create_directory(precious);
  std::ofstream(precious / "kept") << "kept";
  fs::create_symlink(precious, folder / "korvessan-log-reading-L1nked");
  const TemporaryFolderNamed named(folder);
  // A program midway through its copy: the file open, written, the program alive.
  const std::string script =
      "mkdir \"$1\" && exec 3>\"$1/project.sqlite\" && head -c 65536 /dev/zero >&3 && "
      ": > \"$1.ready\" && exec sleep 600";
  const char* argv[] = {"sh", "-c", script.c_str(), "sh", copy.c_str(), nullptr};
  struct Killed {
    pid_t pid = 0;
    void now() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      pid = 0;
    }
    ~Killed() { now(); }
  } copying;
  ASSERT_EQ(::posix_spawnp(&copying.pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(copy.string() + ".ready") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(copy.string() + ".ready"));
  fs::remove(copy.string() + ".ready");
  film.expectRefused();
  EXPECT_EQ(fs::file_size(copy / "project.sqlite"), 65536u) << "a running program's copy was kept";
  copying.now();
  film.expectRefused();
  EXPECT_FALSE(fs::exists(copy));
  // Named so, a link is no copy: what it points to stays.
  EXPECT_TRUE(fs::exists(precious / "kept"));
  EXPECT_TRUE(fs::is_symlink(folder / "korvessan-log-reading-L1nked"));
  film.expectWholeOncePutBack();
}

namespace foreign_log_test {

// A program started with `script` ("$1" is `argument`) that has said, by
// making "$1.ready", that it stands where the test wants it; killed at the end.
struct Standing {
  pid_t pid = 0;
  Standing(const std::string& script, const fs::path& argument) {
    const std::string whole = script + " && : > \"$1.ready\" && exec sleep 600";
    const char* argv[] = {"sh", "-c", whole.c_str(), "sh", argument.c_str(), nullptr};
    EXPECT_EQ(::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    const fs::path ready = argument.string() + ".ready";
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !fs::exists(ready) && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(ready));
    fs::remove(ready);
  }
  void end() {
    if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    pid = 0;
  }
  ~Standing() { end(); }
};

// A bind mount of the test's own, taken down however the test ends.
struct Mounted {
  fs::path at;
  int error = 0;
  Mounted(const fs::path& from, const fs::path& to, const char* type = nullptr) : at(to) {
    if (::mount(type ? "none" : from.c_str(), to.c_str(), type, type ? 0 : MS_BIND, nullptr) != 0) error = errno;
  }
  ~Mounted() {
    if (!error) ::umount2(at.c_str(), MNT_DETACH);
  }
};

}  // namespace foreign_log_test

// The clearing of what a killed reading left takes only that reading's own
// files: a folder or a file mounted inside a leftover, a file system mounted
// as one, and a file of another name stay as they are; the copy beside them
// goes.
TEST(ForeignLog, TheClearingOfALeftoverTakesOnlyTheReadingsOwnFilesAndNeverCrossesAMount) {
  TempFolder temp;
  const MovedAway film(temp.path());
  const fs::path folder = temp / "tmp";
  fs::create_directory(folder);
  const TemporaryFolderNamed named(folder);
  const fs::path precious = temp / "precious";
  fs::create_directory(precious);
  std::ofstream(precious / "kept") << "kept";
  std::ofstream(temp / "precious-file") << "kept";
  const auto leftover = [&](const char* name) {
    const fs::path at = folder / (std::string("korvessan-log-reading-") + name);
    fs::create_directory(at);
    std::ofstream(at / "project.sqlite") << "a copy";
    return at;
  };
  const fs::path holdsAMount = leftover("Mount1"), isAMount = folder / "korvessan-log-reading-Mount2",
                 fileMounted = leftover("Mount3"), otherFile = leftover("Other1");
  fs::create_directory(holdsAMount / "held");
  fs::create_directory(isAMount);
  std::ofstream(otherFile / "notes.txt") << "not the reading's";
  std::vector<std::unique_ptr<Mounted>> mounts;
  mounts.push_back(std::make_unique<Mounted>(precious, holdsAMount / "held"));
  mounts.push_back(std::make_unique<Mounted>(fs::path(), isAMount, "tmpfs"));
  mounts.push_back(std::make_unique<Mounted>(temp / "precious-file", fileMounted / "project.sqlite"));
  for (const auto& m : mounts)
    if (m->error == EPERM) GTEST_SKIP() << "nothing can be mounted here: " << std::strerror(m->error);
  for (const auto& m : mounts) ASSERT_EQ(m->error, 0) << m->at << ": " << std::strerror(m->error);
  std::ofstream(isAMount / "project.sqlite") << "the mounted file system's own";
  film.expectRefused();
  struct Case {
    const char* what;
    fs::path file;
    bool stays;
  };
  const Case cases[] = {
      {"the file of a folder mounted inside a leftover", holdsAMount / "held" / "kept", true},
      {"the copy beside that folder", holdsAMount / "project.sqlite", false},
      {"a file system mounted as a leftover", isAMount / "project.sqlite", true},
      {"a file mounted over the copy's name", fileMounted / "project.sqlite", true},
      {"a file of another name", otherFile / "notes.txt", true},
      {"the copy beside it", otherFile / "project.sqlite", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fs::exists(c.file), c.stays);
  }
  EXPECT_EQ(bytesOf(precious / "kept"), "kept");
  EXPECT_EQ(bytesOf(temp / "precious-file"), "kept");
  mounts.clear();
  EXPECT_EQ(bytesOf(precious / "kept"), "kept");
  film.expectWholeOncePutBack();
}

// A leftover some running program has as its working folder, with no file
// of it open, is that program's: kept while it runs, cleared once it ends.
TEST(ForeignLog, ALeftoverARunningProgramWorksInIsKeptUntilItEnds) {
  TempFolder temp;
  const MovedAway film(temp.path());
  const fs::path folder = temp / "tmp", copy = folder / "korvessan-log-reading-Cwd1ng";
  fs::create_directory(folder);
  fs::create_directory(copy);
  std::ofstream(copy / "project.sqlite") << "a copy";
  const TemporaryFolderNamed named(folder);
  Standing working("cd \"$1\"", copy);
  film.expectRefused();
  EXPECT_TRUE(fs::exists(copy / "project.sqlite")) << "the working folder of a running program was cleared";
  working.end();
  film.expectRefused();
  EXPECT_FALSE(fs::exists(copy));
  film.expectWholeOncePutBack();
}

// Another program's lock on the database while such a log is read is waited
// for as any other, and the open refused as a film another program holds:
// the links are never set aside for a reading that could not be made.
TEST(ForeignLog, ALinkToTheFilmsOwnLogIsReadOnlyOnceAnotherProgramLetsGoOfTheDatabase) {
  TempFolder temp;
  const MovedAway film(temp.path());
  // A lock of its own on the bytes SQLite locks, as a program writing the
  // database in place (another connection's exclusive lock) holds them.
  const int held = ::open((film.film / "project.sqlite").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock exclusive {};
  exclusive.l_type = F_WRLCK;
  exclusive.l_whence = SEEK_SET;
  exclusive.l_start = 0x40000000;
  exclusive.l_len = 512;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &exclusive), 0);
  try {
    DatabaseQueue::WaitsUntil limit(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    ProjectStore store(film.film);
    ADD_FAILURE() << "the film opened with " << store.notes().notes().size() << " notes";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.isBusy()) << e.message();
  }
  EXPECT_EQ(film.listing(), film.before);
  ::close(held);
  film.expectRefused();
  film.expectWholeOncePutBack();
}

// SQLite reading the film looks for a journal beside the database: reading
// a pipe there would wait for good, and a file an earlier program left would
// be taken for one to roll back, which a reading can't. The film through the
// log is read without it, as the database alone is, and the open refused at
// once as any other; once the log is back, the open settles the journal.
TEST(ForeignLog, ALinkToTheFilmsOwnLogBesideAJournalIsRefusedByNameAtOnce) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& journal)> make;
    bool setAside;
  };
  const Case cases[] = {
      {"a named pipe", [](const fs::path& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0); }, true},
      {"a file an earlier program left",
       [](const fs::path& journal) { std::ofstream(journal) << std::string(4096, 'x'); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    MovedAway film(temp.path(), false);
    const fs::path journal = film.film / "project.sqlite-journal";
    c.make(journal);
    film.before = film.listing();
    auto refused = std::async(std::launch::async, [&] { film.expectRefused(); });
    const bool answered = refused.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the open waited for good";
    if (!answered) {
      // A writer come and gone ends the read of a pipe.
      const int writer = ::open(journal.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    refused.get();
    film.expectWholeOncePutBack();
    EXPECT_EQ(fs::exists(journal.string() + ".set-aside-1"), c.setAside);
  }
}
