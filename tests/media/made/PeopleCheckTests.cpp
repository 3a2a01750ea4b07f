#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/MediaFixtures.hpp"
#include "media/image/Vips.hpp"
#include "media/made/PeopleCheck.hpp"
#include "support/AddressSpace.hpp"
#include "support/PidsGroup.hpp"
#include "support/ProcFile.hpp"
#include "support/TestFolder.hpp"
#include "support/TestInChild.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <vips/vips.h>

namespace korvessan::PeopleCheck {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers what it is told for each picture, told apart by width, and counts the pictures it saw.
class StandIn : public Detector {
public:
  std::map<int, Findings> answers;
  std::set<int> failing;
  std::vector<int> seen;
  Findings look(const Still& still) override {
    seen.push_back(still.width);
    if (failing.count(still.width)) throw std::runtime_error("cannot look");
    return answers[still.width];
  }
};

std::string pictureOfWidth(const korvessan::testing::TestFolder& folder, int width) {
  fs::path file = folder / ("w" + std::to_string(width) + ".png");
  korvessan::testing::ffmpeg(
      {"-f", "lavfi", "-i", "color=c=gray:size=" + std::to_string(width) + "x20", "-frames:v", "1", file.string()});
  return bytesOf(file);
}

TEST(PeopleCheck, RealDetectorsFindAFaceAndNoOneInATestPattern) {
  korvessan::testing::TestFolder folder;
  const std::string face = bytesOf(fs::path(KORVESSAN_SOURCE_DIR) / "tests/media/fixtures/astronaut.jpg");
  fs::path pattern = folder / "pattern.png";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", pattern.string()});
  EXPECT_TRUE(anyPerson({face}));
  EXPECT_FALSE(anyPerson({bytesOf(pattern)}));
  EXPECT_TRUE(anyPerson({"not a picture", bytesOf(pattern), face}));
  EXPECT_FALSE(anyPerson({}));
  EXPECT_FALSE(anyPerson({"not a picture", ""}));
}

TEST(PeopleCheck, OrderThresholdAndFailureRule) {
  korvessan::testing::TestFolder folder;
  const std::string a = pictureOfWidth(folder, 30), b = pictureOfWidth(folder, 40), c = pictureOfWidth(folder, 50);
  {
    StandIn detector;
    detector.answers[40] = Findings{0, {0.5}};
    EXPECT_FALSE(anyPerson({a, b}, detector));  // exactly 0.5 is not a person
    detector.answers[40] = Findings{0, {0.2, 0.9}};
    EXPECT_TRUE(anyPerson({a, b}, detector));
  }
  {
    StandIn detector;
    detector.answers[40] = Findings{1, {}};
    EXPECT_TRUE(anyPerson({a, b, c}, detector));
    EXPECT_EQ(detector.seen, (std::vector<int>{30, 40}));  // the third is never looked at
  }
  {
    StandIn detector;
    detector.failing.insert(30);
    detector.answers[40] = Findings{2, {0.9}};
    EXPECT_FALSE(anyPerson({a, b}, detector));  // a failing first picture ends the check
    EXPECT_EQ(detector.seen, (std::vector<int>{30}));
  }
}

// In a child of the test: libvips begun, then moved into `group`, whose limit
// is set to the tasks it holds, and the picture decoded while libvips's
// process-wide error text is left alone, frozen by another thread's call or
// cleared by another thread as it goes. Once the limit is lifted the picture
// decodes, and bytes that are no picture are none.
void decodeWhileNoThreadCanStart(const fs::path& group, const std::string& text, const std::string& bytes) {
  vips::start();
  std::ofstream(group / "cgroup.procs") << ::getpid() << "\n";
  std::atomic<bool> done{false};
  std::thread clearing;
  if (text == "cleared")
    clearing = std::thread([&] {
      while (!done) vips_error_clear();
    });
  if (text == "frozen") vips_error_freeze();
  std::ofstream(group / "pids.max") << korvessan::testing::readProcFile(group / "pids.current");
  std::string outcome = "decoded";
  try {
    if (!decode(bytes)) outcome = "unreadable";
  } catch (const KorvessanError& e) {
    outcome = e.code();
  }
  std::ofstream(group / "pids.max") << "max\n";
  done = true;
  if (clearing.joinable()) clearing.join();
  if (text == "frozen") vips_error_thaw();
  EXPECT_EQ(outcome, "threads_unavailable");
  EXPECT_TRUE(decode(bytes)) << "the picture doesn't decode once threads can start";
  EXPECT_FALSE(decode("not a picture"));
}

// A picture decoded while its control group's limit lets no thread start is
// refused as the shortage it is, whichever thread of libvips met the refusal
// and whatever another thread has done to libvips's error text by then:
// never as a picture that can't be read.
TEST(PeopleCheck, APictureDecodedWhileNoThreadCanStartIsAShortageNotUnreadable) {
  const char* inChild = std::getenv("KORVESSAN_TEST_DECODE_GROUP");
  if (inChild) {
    decodeWhileNoThreadCanStart(inChild, std::getenv("KORVESSAN_TEST_DECODE_TEXT"),
                                bytesOf(std::getenv("KORVESSAN_TEST_DECODE_PICTURE")));
    return;
  }
  korvessan::testing::TestFolder folder;
  const fs::path jpeg = folder / "sheet.jpg", png = folder / "sheet.png";
  for (const fs::path& picture : {jpeg, png})
    korvessan::testing::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=1280x720", "-frames:v", "1", "-y", picture.string()});
  for (const fs::path& picture : {jpeg, png}) {
    for (const char* text : {"left", "frozen", "cleared"}) {
      SCOPED_TRACE(picture.filename().string() + ", the error text " + text);
      korvessan::testing::PidsGroup group;
      ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
      // libvips keeps the small block it made for each thread start that was
      // refused; starved of threads on purpose, the child leaves the leak
      // check out (under the sanitizers only) rather than hide libvips's
      // allocations from every other case.
      const ChildRun run = korvessan::testing::runTestInChild({{"KORVESSAN_TEST_DECODE_GROUP", group.path().string()},
                                                               {"KORVESSAN_TEST_DECODE_TEXT", text},
                                                               {"KORVESSAN_TEST_DECODE_PICTURE", picture.string()},
                                                               {"LSAN_OPTIONS", "detect_leaks=0"}});
      EXPECT_TRUE(korvessan::testing::passedInChild(run)) << run.output << run.errors;
    }
  }
}

// In a child of the test: libvips's threads started once (a picture
// decoded), the child moved into `group`, and its limit set to the tasks it
// holds, so that another thread of the child is refused a thread again and
// again, as a pool of the program's is (and counts it). A decode takes
// libvips's idle threads again, so whatever fails now fails on its bytes:
// bytes that are no picture, and a picture whose rows are broken, are none
// every time, and the picture still decodes.
void decodeWhileAnotherThreadIsRefused(const fs::path& group, const std::string& picture, const std::string& broken) {
  vips::start();
  ASSERT_TRUE(decode(picture));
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
  std::ofstream(group / "pids.max") << korvessan::testing::readProcFile(group / "pids.current");
  while (refusals == 0) std::this_thread::yield();
  std::string noise(4096, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  const struct {
    const char* name;
    std::string bytes;
  } none[] = {{"words", "not a picture"}, {"noise", noise}, {"nothing", ""}, {"a PNG's broken rows", broken}};
  std::map<std::string, std::map<std::string, int>> outcomes;
  for (int round = 0; round < 20; ++round) {
    for (const auto& c : none) {
      std::string outcome = "decoded";
      try {
        if (!decode(c.bytes)) outcome = "unreadable";
      } catch (const KorvessanError& e) {
        outcome = e.code();
      }
      ++outcomes[c.name][outcome];
    }
    ++outcomes["the picture"][decode(picture) ? "decoded" : "unreadable"];
  }
  const int during = refusals;
  std::ofstream(group / "pids.max") << "max\n";
  done = true;
  refused.join();
  for (const auto& c : none) EXPECT_EQ(outcomes[c.name], (std::map<std::string, int>{{"unreadable", 20}})) << c.name;
  EXPECT_EQ(outcomes["the picture"], (std::map<std::string, int>{{"decoded", 20}}));
  EXPECT_GT(during, 100) << "the other thread wasn't refused all along";
}

// While another thread of the process is refused over and over, a decode
// that fails on its bytes alone is a picture that can't be read, never the
// shortage: only a decode whose own threads were refused is that (above).
TEST(PeopleCheck, BytesThatAreNoPictureAreNoneWhileAnotherThreadIsRefused) {
  if (const char* inChild = std::getenv("KORVESSAN_TEST_REFUSED_GROUP")) {
    decodeWhileAnotherThreadIsRefused(inChild, bytesOf(std::getenv("KORVESSAN_TEST_DECODE_PICTURE")),
                                      bytesOf(std::getenv("KORVESSAN_TEST_BROKEN_PICTURE")));
    return;
  }
  korvessan::testing::TestFolder folder;
  const fs::path picture = folder / "sheet.jpg", png = folder / "sheet.png", broken = folder / "broken.png";
  for (const fs::path& made : {picture, png})
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", "-y", made.string()});
  // Its signature and header whole, everything after them scrambled.
  std::string bytes = bytesOf(png);
  for (size_t i = 33; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0x5a);
  std::ofstream(broken, std::ios::binary) << bytes;
  korvessan::testing::PidsGroup group;
  ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
  const ChildRun run = korvessan::testing::runTestInChild({{"KORVESSAN_TEST_REFUSED_GROUP", group.path().string()},
                                                           {"KORVESSAN_TEST_DECODE_PICTURE", picture.string()},
                                                           {"KORVESSAN_TEST_BROKEN_PICTURE", broken.string()},
                                                           {"LSAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_TRUE(korvessan::testing::passedInChild(run)) << run.output << run.errors;
}

// In a child of the test: libvips's threads started once (the small
// pictures decoded) when `warm`, then the child's address space limited to
// what it maps now and `room` MB more, as if other work held the rest. A picture cut after its header fails on its
// bytes: it is none every time, never the shortage; a whole picture, small or large, decodes or is the shortage (when
// there is no room for it), never none.
void decodeUnderATightAddressSpace(const std::map<std::string, std::string>& pictures, const std::string& cut,
                                   rlim_t room, bool warm) {
  vips::start();
  // One worker a picture, each started before the limit and idle between
  // decodes; or as many as the program's start gives, left to start under
  // it (where the small pictures alone are heard: GLib itself ends a
  // process whose large decode took the last of the room from it).
  if (warm) {
    vips_concurrency_set(1);
    for (int round = 0; round < 3; ++round)
      for (const auto& [name, picture] : pictures)
        if (!name.starts_with("large")) ASSERT_TRUE(decode(picture)) << name;
  }
  auto outcomeOf = [](const std::string& picture) -> std::string {
    try {
      return decode(picture) ? "decoded" : "unreadable";
    } catch (const KorvessanError& e) {
      return e.code();
    } catch (const std::bad_alloc&) {
      return "bad_alloc";
    }
  };
  rlimit before{};
  ::getrlimit(RLIMIT_AS, &before);
  const rlimit tight = testing::addressSpaceLeaving(room);
  std::map<std::string, int> outcomes;
  std::map<std::string, std::map<std::string, int>> whole;
  std::map<std::string, std::string> heard;
  for (const auto& [name, picture] : pictures)
    if (warm || !name.starts_with("large")) heard[name] = picture;
  for (const auto& [name, picture] : heard) whole[name];
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  for (int round = 0; round < 10; ++round) {
    ++outcomes[outcomeOf(cut)];
    for (const auto& [name, picture] : heard) ++whole[name][outcomeOf(picture)];
  }
  ::setrlimit(RLIMIT_AS, &before);
  EXPECT_EQ(outcomes, (std::map<std::string, int>{{"unreadable", 10}}));
  for (auto& [name, answers] : whole) {
    SCOPED_TRACE(name);
    EXPECT_EQ(answers["decoded"] + answers["busy"], 10)
        << answers["unreadable"] << " unreadable, " << answers["threads_unavailable"] << " threads_unavailable, "
        << answers["bad_alloc"] << " bad_alloc";
  }
  // With the room back, every whole picture decodes again.
  for (const auto& [name, picture] : pictures) EXPECT_EQ(outcomeOf(picture), "decoded") << name;
}

// Under an address space with 40, 20 or 12 MB left, libvips's threads
// started before or left to start under the limit, a picture that fails on
// its bytes (a PNG cut after its header) is a picture that can't be read,
// never the machine's shortage, at any room; a whole picture, PNG and JPEG,
// small and large, is decoded, or the shortage where the room is too small
// for it, never a picture that can't be read.
TEST(PeopleCheck, APictureCutShortIsNoneUnderATightAddressSpace) {
  if (const char* room = std::getenv("KORVESSAN_TEST_TIGHT_ROOM")) {
    std::map<std::string, std::string> pictures;
    for (const char* name : {"KORVESSAN_TEST_TIGHT_PNG", "KORVESSAN_TEST_TIGHT_JPEG", "KORVESSAN_TEST_TIGHT_LARGE_PNG",
                             "KORVESSAN_TEST_TIGHT_LARGE_JPEG"})
      pictures[fs::path(std::getenv(name)).filename().string()] = bytesOf(std::getenv(name));
    decodeUnderATightAddressSpace(pictures, bytesOf(std::getenv("KORVESSAN_TEST_TIGHT_CUT")), std::stoul(room),
                                  std::getenv("KORVESSAN_TEST_TIGHT_WARM") == std::string("1"));
    return;
  }
  korvessan::testing::TestFolder folder;
  const fs::path png = folder / "sheet.png", jpeg = folder / "sheet.jpg", cut = folder / "cut.png",
                 largePNG = folder / "large.png", largeJPEG = folder / "large.jpg";
  for (const fs::path& made : {png, jpeg})
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", "-y", made.string()});
  // 4K: its pixels alone take 25 MB, more than the tighter rooms leave.
  for (const fs::path& made : {largePNG, largeJPEG})
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=3840x2160", "-frames:v", "1", "-y", made.string()});
  // Its signature and header, and nothing after them.
  std::ofstream(cut, std::ios::binary) << bytesOf(png).substr(0, 33);
  // Where a large decode's workers run out of room at 12 MB, and with no
  // thread started yet at 20 MB or less, GLib itself ends the process now and
  // then, its own report of the bytes it couldn't have failing in turn.
  const struct {
    const char* room;
    bool warm;
  } cases[] = {{"40", true}, {"20", true}, {"6", true}, {"4", true}, {"40", false}};
  for (const auto& [room, warm] : cases) {
    SCOPED_TRACE(std::string(room) + " MB left, threads " + (warm ? "started" : "not started"));
    const ChildRun run = korvessan::testing::runTestInChild({{"KORVESSAN_TEST_TIGHT_ROOM", room},
                                                             {"KORVESSAN_TEST_TIGHT_WARM", warm ? "1" : "0"},
                                                             {"KORVESSAN_TEST_TIGHT_PNG", png.string()},
                                                             {"KORVESSAN_TEST_TIGHT_JPEG", jpeg.string()},
                                                             {"KORVESSAN_TEST_TIGHT_LARGE_PNG", largePNG.string()},
                                                             {"KORVESSAN_TEST_TIGHT_LARGE_JPEG", largeJPEG.string()},
                                                             {"KORVESSAN_TEST_TIGHT_CUT", cut.string()}});
    EXPECT_TRUE(korvessan::testing::passedInChild(run)) << run.output << run.errors;
  }
}

}  // namespace
}  // namespace korvessan::PeopleCheck
