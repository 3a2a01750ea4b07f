// What a write's checks of the film's log read: the frames written since
// the last check, not the whole log, however long a reader holding a read
// open lets it grow; and a log overwritten in place is still met.

#include "core/store/CountedFiles.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <filesystem>
#include <fstream>
#include <memory>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

void writeNote(ProjectStore& store) {
  store.database().write([&](Database& db) { store::writeEvent(db, "test.note", 0, std::string(3000, 'n')); });
}

// A connection of another program holding one read open: no checkpoint
// may start the log over while it lasts.
struct HeldRead {
  explicit HeldRead(const fs::path& database) {
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM events;", nullptr, nullptr, nullptr);
  }
  ~HeldRead() {
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
  }
  sqlite3* db = nullptr;
};

}  // namespace

TEST(LogChecks, AWriteReadsWhatWasWrittenSinceNotTheWholeLog) {
  TempFolder temp;
  const fs::path film = temp / "Film.korvessan";
  ProjectStore::create(film, "Film");
  CountedFiles files;
  auto store = std::make_unique<ProjectStore>(film);
  const fs::path log = film / "project.sqlite-wal";
  HeldRead reader(film / "project.sqlite");
  while (fs::file_size(log) < 3u * 1024 * 1024) writeNote(*store);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int64_t before = files.logBytesRead();
    const auto length = fs::file_size(log);
    writeNote(*store);
    const int64_t read = files.logBytesRead() - before;
    const auto written = fs::file_size(log) - length;
    // The frames the last write added, and a frame's header or two.
    EXPECT_LT(read, int64_t(4 * written + 4096)) << read << " bytes read of a log of " << length;
  }
  // Every frame overwritten in place, the log's header kept: the next write
  // is refused, and nothing of the overwritten frames reaches the file.
  {
    const auto size = fs::file_size(log);
    std::fstream bytes(log, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(32);
    const std::string noise(size - 32, '\xA5');
    bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  EXPECT_EQ(failure([&] { writeNote(*store); }).code(), ProjectStore::goneCode);
}
