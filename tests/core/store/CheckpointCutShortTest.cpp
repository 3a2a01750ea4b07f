// A checkpoint that stops halfway, its process killed or its disk full: the
// database file then holds some of the log's pages (its first page among
// them, with the film's new length) and is shorter than that page says. The
// log still holds every frame, so no acknowledged write is lost: the film
// opens, a second store on it writes on, and the next checkpoint finishes.

#include "core/store/CountedFiles.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

void writeFiller(ProjectStore& store, int count) {
  for (int i = 0; i < count; ++i)
    store.database().write([&](Database& db) { store::writeEvent(db, "test.filler", 0, std::string(3000, 'f')); });
}

int64_t fillerRows(ProjectStore& store) {
  return store.database()
      .read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"); })
      ->integer();
}

// The database file is shorter than the length its first page gives.
bool fileShorterThanItsHeader(const fs::path& database) {
  std::string header(100, '\0');
  FILE* f = std::fopen(database.c_str(), "rb");
  if (!f) return false;
  const size_t got = std::fread(header.data(), 1, header.size(), f);
  std::fclose(f);
  if (got != header.size()) return true;
  const auto byte = [&](int at) { return uint64_t(static_cast<unsigned char>(header[size_t(at)])); };
  uint64_t pageSize = byte(16) << 8 | byte(17);
  if (pageSize == 1) pageSize = 65536;
  const uint64_t pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
  return fs::file_size(database) < pageSize * pages;
}

}  // namespace

// A writer killed in its own closing checkpoint, after it has copied the
// film's first page into the file: alone on the film, or beside a second
// store that writes on after it. Every write of both is there when the film
// is opened again, and the film is whole in its file once closed.
TEST(CheckpointCutShort, AWriterKilledInItsClosingCheckpointCostsTheFilmNothing) {
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside a second store" : "alone");
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // Forked while this process holds no connection to the film.
    const pid_t child = ::fork();
    if (child == 0) {
      CountedFiles files;
      auto store = std::make_unique<ProjectStore>(film);
      writeFiller(*store, 30);
      char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) _exit(3);
      files.arm(1, Then::kill);
      store.reset();
      _exit(4);  // the checkpoint copied nothing
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    std::unique_ptr<ProjectStore> survivor;
    if (beside) {
      survivor = std::make_unique<ProjectStore>(film);
      writeFiller(*survivor, 5);
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fileShorterThanItsHeader(film / "project.sqlite"));
    int64_t expected = 30;
    if (survivor) {
      expected += 5;
      try {
        writeFiller(*survivor, 5);
        expected += 5;
        EXPECT_EQ(fillerRows(*survivor), expected);
      } catch (const KorvessanError& e) {
        ADD_FAILURE() << e.code() << ": " << e.message();
      }
      survivor.reset();
    }
    try {
      ProjectStore again(film);
      EXPECT_EQ(fillerRows(again), expected);
      writeFiller(again, 1);
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << e.code() << ": " << e.message();
    }
    EXPECT_EQ(sqliteShell(film / "project.sqlite", "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(sqliteShell(film / "project.sqlite", "SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"),
              std::to_string(expected + 1) + "\n");
  }
}

// The disk full during the closing checkpoint: the ending leaves the log in
// place, and once there is room again the film opens with every write, and
// a second store that was beside the ending writes on.
TEST(CheckpointCutShort, AClosingCheckpointOutOfRoomLeavesTheLogToBeReplayed) {
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside a second store" : "alone");
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    CountedFiles files;
    auto writer = std::make_unique<ProjectStore>(film);
    std::unique_ptr<ProjectStore> survivor;
    if (beside) survivor = std::make_unique<ProjectStore>(film);
    writeFiller(*writer, 30);
    if (survivor) writeFiller(*survivor, 5);
    files.arm(1, Then::fail);
    writer.reset();
    files.disarm();
    ASSERT_TRUE(fileShorterThanItsHeader(film / "project.sqlite"));
    ASSERT_GT(fs::file_size(film / "project.sqlite-wal"), 0u);
    int64_t expected = beside ? 35 : 30;
    if (survivor) {
      try {
        writeFiller(*survivor, 5);
        expected += 5;
        EXPECT_EQ(fillerRows(*survivor), expected);
      } catch (const KorvessanError& e) {
        ADD_FAILURE() << e.code() << ": " << e.message();
      }
      survivor.reset();
    }
    try {
      ProjectStore again(film);
      EXPECT_EQ(fillerRows(again), expected);
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << e.code() << ": " << e.message();
    }
    EXPECT_EQ(sqliteShell(film / "project.sqlite", "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(sqliteShell(film / "project.sqlite", "SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"),
              std::to_string(expected) + "\n");
  }
}
