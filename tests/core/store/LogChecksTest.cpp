// What a write's checks of the film's log read: the frames others wrote
// since the last check, not the whole log, however long a reader holding a
// read open lets it grow, nor what it wrote itself; and a log overwritten in
// place is still met.

#include "core/store/CountedFiles.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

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

// A film whose log's reads are counted, open in this program, with another
// program's read held on it.
class LogChecks : public ::testing::Test {
protected:
  TempFolder temp;
  const fs::path film = temp / "Film.korvessan";
  // Made before the counting starts and the store opens it.
  const bool made = ProjectStore::create(film, "Film") != nullptr;
  CountedFiles files;
  std::unique_ptr<ProjectStore> store = std::make_unique<ProjectStore>(film);
  const fs::path log = film / "project.sqlite-wal";
  HeldRead reader{film / "project.sqlite"};
};

}  // namespace

TEST_F(LogChecks, AWriteReadsWhatWasWrittenSinceNotTheWholeLog) {
  while (fs::file_size(log) < 3u * 1024 * 1024) writeNote(*store);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int64_t before = files.logBytesRead();
    const auto length = fs::file_size(log);
    writeNote(*store);
    const int64_t read = files.logBytesRead() - before;
    const auto written = fs::file_size(log) - length;
    // Its own last frames are not read again: a frame's header or two.
    EXPECT_LT(read, 4096) << read << " bytes read of a log of " << length << " after writing " << written;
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

TEST_F(LogChecks, WhatAnotherConnectionWroteIsReadAndItsFramesOverwrittenAreMet) {
  auto other = std::make_unique<ProjectStore>(film);
  writeNote(*store);
  const auto length = fs::file_size(log);
  writeNote(*other);
  const auto written = fs::file_size(log) - length;
  ASSERT_GT(written, 4096u);
  int64_t before = files.logBytesRead();
  writeNote(*store);
  EXPECT_GE(files.logBytesRead() - before, int64_t(written) - 4096);
  // The other's next frames, their first page overwritten in place and
  // the last frame's header kept: what the log holds can't be saved.
  const auto start = fs::file_size(log);
  writeNote(*other);
  {
    std::fstream bytes(log, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(start + 24));
    const std::string noise(4096, '\xA5');
    bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  EXPECT_EQ(failure([&] { writeNote(*store); }).code(), ProjectStore::damagedCode);
}

// Two connections writing at once, each taking its own frames as checked:
// neither ever takes the other's for harm, and every note is kept.
TEST_F(LogChecks, TwoConnectionsWritingAtOnceKeepEveryNote) {
  auto other = std::make_unique<ProjectStore>(film);
  constexpr int each = 100;
  std::atomic<int> refused{0};
  auto writes = [&](ProjectStore& to) {
    for (int i = 0; i < each; ++i) try {
        writeNote(to);
      } catch (const std::exception&) {
        ++refused;
      }
  };
  std::thread one([&] { writes(*store); });
  std::thread two([&] { writes(*other); });
  one.join();
  two.join();
  EXPECT_EQ(refused, 0);
  const int64_t notes = store->database().read(
      [](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = 'test.note'")->integer(); });
  EXPECT_EQ(notes, 2 * each);
}
