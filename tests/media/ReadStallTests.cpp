#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/copies/SeekableCopy.hpp"
#include "media/read/ReadStall.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace korvessan
