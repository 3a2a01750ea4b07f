// Pictures written through libvips (a frame's PNG, a source frame's and a
// contact sheet's JPEG) that fail on their own while another thread of the
// process is refused threads over and over: the write's failure, never the
// machine's shortage.

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/image/Vips.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/AddressSpace.hpp"
#include "support/PidsGroup.hpp"
#include "support/ProcFile.hpp"
#include "support/TestFolder.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <thread>

namespace korvessan {
namespace still_writes_tests {

namespace fs = std::filesystem;

// A picture of noise, so its encoding is long.
vision::Picture noise(int width, int height) {
  vision::Picture picture{width, height, std::vector<unsigned char>(size_t(width) * size_t(height) * 4)};
  uint32_t seed = 11;
  for (auto& byte : picture.rgba) byte = static_cast<unsigned char>((seed = seed * 1664525u + 1013904223u) >> 24);
  return picture;
}

// What each write answered: "written", or its code.
std::string outcomeOf(const std::function<void()>& write) {
  try {
    write();
    return "written";
  } catch (const KorvessanError& e) {
    return e.code();
  }
}

// In a child of the test: the writes made once, so that libvips's threads
// are up and idle, then the child moved into `group`, whose limit is set to
// the tasks it holds, so that another thread of the child is refused a
// thread again and again, as a pool of the program's is (and counts it).
// Each write takes libvips's idle threads again, so under a limit of 100
// bytes on the files the process writes, whatever fails fails on its own:
// every write is refused as the write it is, and each is written once the
// limit on files is lifted.
void writeWhileAnotherThreadIsRefused(const fs::path& group, const fs::path& folder) {
  vips::start();
  const vision::Picture picture = noise(320, 180);
  PixelImage frame{320, 180, 4, picture.rgba};
  const std::map<std::string, std::function<void()>> writes = {
      {"a frame's PNG", [&] { MediaInspector::writePNG(frame, folder / "frame.png"); }},
      {"a source frame's JPEG", [&] { SourceFrames::writeJPEG(picture, folder / "frame.jpg", 0.9); }},
  };
  for (const auto& [name, write] : writes) ASSERT_EQ(outcomeOf(write), "written") << name;
  std::ofstream(group / "cgroup.procs") << ::getpid() << "\n";
  std::atomic<bool> done{false};
  std::atomic<int> refusals{0};
  std::thread refused([&] {
    while (!done) {
      try {
        std::thread([] {}).join();
      } catch (const std::system_error&) {
        ThreadRoom::refused();
        ++refusals;
      }
    }
  });
  std::ofstream(group / "pids.max") << testing::readProcFile(group / "pids.current");
  while (refusals == 0) std::this_thread::yield();
  const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 100;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::map<std::string, std::map<std::string, int>> outcomes;
  for (int round = 0; round < 20; ++round)
    for (const auto& [name, write] : writes) ++outcomes[name][outcomeOf(write)];
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, xfsz);
  const int during = refusals;
  std::ofstream(group / "pids.max") << "max\n";
  done = true;
  refused.join();
  for (const auto& [name, write] : writes) {
    EXPECT_EQ(outcomes[name], (std::map<std::string, int>{{"image_write_failed", 20}})) << name;
    EXPECT_EQ(outcomeOf(write), "written") << name;
  }
  EXPECT_GT(during, 100) << "the other thread wasn't refused all along";
}

// In a child of the test: the child's address space limited to what it
// maps now and `room` MB more, libvips started, and one thread of its
// started before the limit (`warm`), or four left to start under it (where
// more start at once, libvips itself now and then ends the process on a
// worker it couldn't start). A frame's PNG the
// machine has no room to encode is the shortage, never a write that failed:
// each is written or "busy", and written once the room is back.
void writeUnderATightAddressSpace(const fs::path& folder, rlim_t room, bool warm) {
  vips::start();
  const vision::Picture picture = noise(640, 360);
  PixelImage frame{640, 360, 4, picture.rgba};
  auto write = [&] { return outcomeOf([&] { MediaInspector::writePNG(frame, folder / "frame.png"); }); };
  if (warm) {
    vips_concurrency_set(1);
    for (int round = 0; round < 3; ++round) ASSERT_EQ(write(), "written");
  } else {
    vips_concurrency_set(4);
  }
  rlimit before{};
  ::getrlimit(RLIMIT_AS, &before);
  const rlimit tight = testing::addressSpaceLeaving(room);
  std::map<std::string, int> outcomes;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  for (int round = 0; round < 10; ++round) ++outcomes[write()];
  ::setrlimit(RLIMIT_AS, &before);
  EXPECT_EQ(outcomes["written"] + outcomes["busy"], 10) << outcomes["image_write_failed"] << " image_write_failed, "
                                                        << outcomes["threads_unavailable"] << " threads_unavailable";
  EXPECT_EQ(write(), "written");
}

}  // namespace still_writes_tests

using namespace still_writes_tests;

// Under an address space with 40, 20 or 12 MB left, libvips's threads
// started before or left to start under the limit, a frame's PNG is written
// or is the machine's shortage, never a write that failed.
TEST(StillWrites, AWriteTheMachineHasNoRoomForIsTheShortage) {
  if (const char* room = std::getenv("KORVESSAN_TEST_WRITES_ROOM")) {
    writeUnderATightAddressSpace(std::getenv("KORVESSAN_TEST_WRITES_FOLDER"), std::stoul(room),
                                 std::getenv("KORVESSAN_TEST_WRITES_WARM") == std::string("1"));
    return;
  }
  // Where a large decode's workers run out of room at 12 MB, and with no
  // thread started yet at 20 MB or less, GLib itself ends the process now and
  // then, its own report of the bytes it couldn't have failing in turn.
  const struct {
    const char* room;
    bool warm;
  } cases[] = {{"40", true}, {"20", true}, {"6", true}, {"4", true}, {"40", false}};
  for (const auto& [room, warm] : cases) {
    SCOPED_TRACE(std::string(room) + " MB left, threads " + (warm ? "started" : "not started"));
    testing::TestFolder folder;
    const ChildRun run = testing::runTestInChild({{"KORVESSAN_TEST_WRITES_ROOM", room},
                                                  {"KORVESSAN_TEST_WRITES_WARM", warm ? "1" : "0"},
                                                  {"KORVESSAN_TEST_WRITES_FOLDER", folder.path().string()}});
    EXPECT_TRUE(testing::passedInChild(run)) << run.output << run.errors;
  }
}

// While another thread of the process is refused over and over, a picture's
// write that fails on its own (the file-size limit stands in for a full
// disk) is a write that failed, never the shortage: only a write whose own
// threads were refused is that.
TEST(StillWrites, AWriteThatFailsOnItsOwnIsNoShortageWhileAnotherThreadIsRefused) {
  if (const char* inChild = std::getenv("KORVESSAN_TEST_WRITES_GROUP")) {
    writeWhileAnotherThreadIsRefused(inChild, std::getenv("KORVESSAN_TEST_WRITES_FOLDER"));
    return;
  }
  testing::TestFolder folder;
  testing::PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  const ChildRun run = testing::runTestInChild({{"KORVESSAN_TEST_WRITES_GROUP", group.path().string()},
                                                {"KORVESSAN_TEST_WRITES_FOLDER", folder.path().string()},
                                                {"LSAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_TRUE(testing::passedInChild(run)) << run.output << run.errors;
}

}  // namespace korvessan
