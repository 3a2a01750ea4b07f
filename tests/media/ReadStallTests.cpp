#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/copies/SeekableCopy.hpp"
#include "media/read/ReadStall.hpp"
#include "media/threads/OwnThreads.hpp"
#include "support/PidsGroup.hpp"
#include "support/ProcFile.hpp"
#include "support/TestFolder.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// A pipe that got the first part of a movie and then nothing more, its
// writer still open: reads of it block for good.
struct StalledPipe {
  fs::path path;
  int writer = -1;
  StalledPipe(const fs::path& folder) : path(folder / "stuck.ts") {
    fs::path whole = folder / "whole.ts";
    testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=24:duration=2", "-c:v", "libx264", "-preset",
                     "ultrafast", "-f", "mpegts", whole.string()});
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ::fcntl(writer, F_SETPIPE_SZ, 1 << 20);
    size_t part = bytes.size() * 2 / 3 / 188 * 188;
    EXPECT_EQ(::write(writer, bytes.data(), part), static_cast<ssize_t>(part));
  }
  ~StalledPipe() { ::close(writer); }
};

struct ShortLimit {
  double saved = ReadStall::limit();
  explicit ShortLimit(double seconds) { ReadStall::setLimit(seconds); }
  ~ShortLimit() { ReadStall::setLimit(saved); }
};

TEST(ReadStall, AStuckReadFailsWithMediaStalled) {
  TestFolder folder;
  StalledPipe pipe(folder.path());
  ShortLimit limit(1.0);
  fs::path copies = folder / "Copies";
  auto started = std::chrono::steady_clock::now();
  try {
    SeekableCopy::make(pipe.path, copies);
    ADD_FAILURE() << "a stalled copy finished";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "media_stalled");
    EXPECT_EQ(e.message(),
              "Reading the footage stopped answering for 1 seconds and was stopped. Try again; if it keeps "
              "happening, the file or the drive it's on may be the trouble.");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(fs::is_empty(copies));
  // The stuck read was interrupted and came back: nothing is left waiting.
  for (int i = 0; i < 200 && ReadStall::waitingCopies() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadStall::waitingCopies(), 0u);
}

TEST(ReadStall, GivenUpReaderAnswersNoneAndIsToldOnce) {
  TestFolder folder;
  StalledPipe pipe(folder.path());
  ShortLimit limit(0.6);
  std::shared_ptr<MediaReader> reader = MediaReader::open(pipe.path);
  int packets = 0;
  while (ReadStall::nextWaiting(reader)) ++packets;
  EXPECT_GT(packets, 0);
  const std::string sentence =
      "Reading stuck.ts stopped answering for 1 seconds and was stopped. Try again; if it keeps happening, the file "
      "or the drive it's on may be the trouble.";
  try {
    ReadStall::check(reader, [] { return std::string("stuck.ts"); });
    ADD_FAILURE() << "no stall reported";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "media_stalled");
    EXPECT_EQ(e.message(), sentence);
  }
  EXPECT_NO_THROW(ReadStall::check(reader, [] { return std::string("stuck.ts"); }));
  // Further reads give none at once.
  auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadStall::nextWaiting(reader));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  ReadStall::cancel(reader);
  for (int i = 0; i < 200 && reader->input(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(reader->input(), nullptr);  // closed once the stuck read came back
}

TEST(ReadStall, NormalEndIsNoStallAndLeavesNoRecord) {
  std::shared_ptr<MediaReader> reader = MediaReader::open(testing::fixture("patterns.mov"));
  size_t before = ReadStall::recordedReaders();
  int packets = 0;
  while (ReadStall::nextWaiting(reader)) ++packets;
  EXPECT_GT(packets, 30);
  EXPECT_NO_THROW(ReadStall::check(reader, [] { return std::string("the footage"); }));
  EXPECT_EQ(reader->status(), MediaReader::Status::completed);
  EXPECT_EQ(ReadStall::recordedReaders(), before);
  ReadStall::cancel(reader);
  EXPECT_EQ(reader->input(), nullptr);
  EXPECT_FALSE(ReadStall::nextWaiting(reader));
}

void readNoThreadCanStartFor(const fs::path& group) {
  std::ofstream(group / "cgroup.procs") << ::getpid() << "\n";
  TestFolder folder;
  ShortLimit limit(1.0);
  std::shared_ptr<MediaReader> reader = MediaReader::open(testing::fixture("patterns.mov"));
  ASSERT_TRUE(ReadStall::nextWaiting(reader));
  const auto refused = [&] {
    try {
      ReadStall::nextWaiting(reader);
      ADD_FAILURE() << "read with no thread to read on";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "threads_unavailable") << e.message();
    }
  };
  {
    SCOPED_TRACE("no thread for the watchdog");
    // The watchdog ends a second after the last read; the read threads idle on.
    for (int i = 0; i < 100 && ReadStall::waitingCopies() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    testing::PidsGroup::holdHere(group);
    refused();
    EXPECT_EQ(ReadStall::waitingCopies(), 0u);
    testing::PidsGroup::liftHere(group);
  }
  {
    SCOPED_TRACE("no thread to read on");
    // Just after a read the watchdog is still awake; the read threads, idle,
    // are given back, so the next read needs a thread of its own.
    ASSERT_TRUE(ReadStall::nextWaiting(reader));
    // The thread that read it is idle once it has put the read away.
    const auto reading = [] {
      for (const auto& task : fs::directory_iterator("/proc/self/task"))
        if (testing::readProcFile(task.path() / "comm").rfind("korvessan.media", 0) == 0) return true;
      return false;
    };
    for (int i = 0; i < 500 && reading(); ++i) {
      OwnThreads::giveBackIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(reading());
    testing::PidsGroup::holdHere(group);
    refused();
    testing::PidsGroup::liftHere(group);
    // Past the limit the watchdog has had its look: the refused read was
    // taken back, so it gave up on no reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(ReadStall::waitingCopies(), 0u);
  }
  {
    SCOPED_TRACE("threads again");
    int packets = 0;
    for (int i = 0; i < 10 && ReadStall::nextWaiting(reader); ++i) ++packets;
    EXPECT_EQ(packets, 10);
    EXPECT_NO_THROW(ReadStall::check(reader, [] { return std::string("the footage"); }));
    fs::create_directories(folder.path() / "again");
    StalledPipe pipe(folder.path() / "again");
    try {
      SeekableCopy::make(pipe.path, folder / "Copies");
      ADD_FAILURE() << "a stalled copy finished";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "media_stalled") << e.message();
    }
  }
  ReadStall::cancel(reader);
}

// A read no thread can be started for, neither the watchdog's nor one to
// read on, is refused as the shortage of threads and leaves nothing behind:
// no copy waiting to be given up later as a stall, and, once threads are
// there again, reads that are read and a stuck one still stopped.
TEST(ReadStall, AReadNoThreadCanStartForIsTheShortageAndLeavesNothingWaiting) {
  if (const char* group = std::getenv("KORVESSAN_TEST_READ_GROUP")) {
    readNoThreadCanStartFor(group);
    return;
  }
  testing::PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  const ChildRun run = testing::runTestInChild({{"KORVESSAN_TEST_READ_GROUP", group.path().string()}});
  EXPECT_TRUE(testing::passedInChild(run)) << run.output << run.errors;
}

}  // namespace
}  // namespace korvessan
