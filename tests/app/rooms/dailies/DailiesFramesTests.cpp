// The take pictures' frame cache on takes made by ffmpeg: steps and keys as a
// table, frames read back by the grey level that numbers them, hits that
// touch no file, failures that are never kept, and the oldest stored frame
// leaving first.

#include "app/AppTestSupport.hpp"
#include "app/kit/DailiesFrames.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <QObject>

#include <cmath>
#include <fstream>
#include <limits>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace fs = std::filesystem;

// Four seconds at 24 fps, 64 × 36, frame n at grey 16 + 2n, coded losslessly.
void makeNumberedTake(const fs::path& out) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",
                   "error",
                   "-y",
                   "-f",
                   "lavfi",
                   "-i",
                   "nullsrc=s=64x36:r=24:d=4",
                   "-vf",
                   "geq=lum=16+2*N:cb=128:cr=128",
                   "-c:v",
                   "libx264",
                   "-preset",
                   "ultrafast",
                   "-qp",
                   "0",
                   "-g",
                   "48",
                   "-pix_fmt",
                   "yuv420p",
                   out.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

int frameNumber(const QImage& picture) {
  return static_cast<int>(
      std::lround(qRed(picture.pixel(picture.width() / 2, picture.height() / 2)) * 219.0 / 255.0 / 2.0));
}

MediaAsset asset(const std::string& id, const fs::path& file, MediaTime duration = MediaTime(4 * 600, 600)) {
  MediaAsset a;
  a.id = id;
  a.name = file.filename().string();
  a.path = file.string();
  a.duration = duration;
  return a;
}

struct Answer {
  bool came = false;
  bool atOnce = false;
  QImage picture;
};

// Asks the shared cache and runs the event loop until the answer comes.
Answer ask(const MediaAsset& a, double fraction) {
  QObject context;
  Answer answer;
  DailiesFrames::shared().frame(a, fraction, &context, [&](const QImage& p) {
    answer.came = true;
    answer.picture = p;
  });
  answer.atOnce = answer.came;
  EXPECT_TRUE(spinUntil([&] { return answer.came; }));
  return answer;
}

TEST(DailiesFrames, StepsAreTwentyFourthsRoundedHalfAwayFromZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double fraction;
    int step;
  };
  for (Case c : std::initializer_list<Case>{{-0.3, 0},
                                            {0, 0},
                                            {0.12, 3},
                                            {0.40, 10},
                                            {0.43, 10},
                                            {0.52, 12},
                                            {0.5625, 14},
                                            {0.99, 24},
                                            {1, 24},
                                            {3, 24},
                                            {nan, 24},
                                            {inf, 24},
                                            {-inf, 0}}) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(DailiesFrames::step(c.fraction), c.step);
  }
  EXPECT_EQ(DailiesFrames::key("/shoot/day 2/A003.mov", 3), "/shoot/day 2/A003.mov#3");
  EXPECT_EQ(DailiesFrames::key("/a.mov", 24), "/a.mov#24");
}

TEST(DailiesFrames, FramesComeFromTheirStepAndAreKeptByFile) {
  TestFolder folder;
  fs::path file = folder / "A001.mov";
  makeNumberedTake(file);
  MediaAsset take = asset("take-1", file);
  struct Case {
    double fraction;
    int frame;  // the first frame from half a second before the step's time
  };
  for (Case c : std::initializer_list<Case>{{-0.3, 0}, {0.12, 0}, {0.5, 36}, {0.5625, 44}, {0.99, 84}, {3, 84}}) {
    SCOPED_TRACE(c.fraction);
    Answer a = ask(take, c.fraction);
    ASSERT_FALSE(a.picture.isNull());
    EXPECT_EQ(a.picture.size(), QSize(64, 36));
    EXPECT_EQ(frameNumber(a.picture), c.frame);
  }
  EXPECT_TRUE(DailiesFrames::shared().holds(DailiesFrames::key(file.string(), 14)));

  // A stored frame comes back at once without a decode, even for another
  // asset of the same file, and even once the file is gone.
  Answer first = ask(take, 0.52);
  std::size_t decoded = DailiesFrames::shared().decoded();
  fs::remove(file);
  for (const MediaAsset& same : {take, asset("take-2", file)}) {
    Answer again = ask(same, 0.51);
    EXPECT_TRUE(again.atOnce);
    EXPECT_EQ(again.picture.cacheKey(), first.picture.cacheKey());
  }
  Answer notStored = ask(take, 0.3);
  EXPECT_TRUE(notStored.atOnce);
  EXPECT_TRUE(notStored.picture.isNull());
  EXPECT_EQ(DailiesFrames::shared().decoded(), decoded);
}

TEST(DailiesFrames, FailuresAreNeverKept) {
  TestFolder folder;
  fs::path notes = folder / "notes.mov";
  std::ofstream(notes) << "not footage\n";
  fs::path file = folder / "A002.mov";
  makeNumberedTake(file);

  // Unreadable: decoded each time, never stored.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::size_t decoded = DailiesFrames::shared().decoded();
    Answer a = ask(asset("notes", notes), 0.5);
    EXPECT_FALSE(a.atOnce);
    EXPECT_TRUE(a.picture.isNull());
    EXPECT_EQ(DailiesFrames::shared().decoded(), decoded + 1);
    EXPECT_FALSE(DailiesFrames::shared().holds(DailiesFrames::key(notes.string(), 12)));
  }
  // A length that is no number, and a time beyond the footage.
  Answer noLength = ask(asset("zero", file, MediaTime(2400, 0)), 0.5);
  EXPECT_TRUE(noLength.picture.isNull());
  EXPECT_FALSE(DailiesFrames::shared().holds(DailiesFrames::key(file.string(), 12)));
  Answer beyond = ask(asset("long", file, MediaTime(10 * 600, 600)), 1);
  EXPECT_TRUE(beyond.picture.isNull());
  EXPECT_FALSE(DailiesFrames::shared().holds(DailiesFrames::key(file.string(), 24)));

  // A frame whose asker went away is still kept.
  auto context = std::make_unique<QObject>();
  bool called = false;
  DailiesFrames::shared().frame(asset("gone", file), 0.25, context.get(), [&](const QImage&) { called = true; });
  context.reset();
  QString key = DailiesFrames::key(file.string(), 6);
  EXPECT_TRUE(spinUntil([&] { return DailiesFrames::shared().holds(key); }));
  EXPECT_FALSE(called);
}

TEST(DailiesFrames, TheOldestStoredFrameLeavesFirstEvenWhenJustRead) {
  TestFolder folder;
  std::vector<MediaAsset> takes;
  for (int i = 0; i < 17; ++i) {
    fs::path file = folder / ("T" + std::to_string(i) + ".mov");
    if (i == 0)
      makeNumberedTake(file);
    else
      fs::copy_file(folder / "T0.mov", file);
    takes.push_back(asset("t" + std::to_string(i), file));
  }
  auto fraction = [](int step) { return step / 24.0; };
  auto keyOf = [&](int n) { return DailiesFrames::key(takes[n / 25].path, n % 25); };
  DailiesFrames& frames = DailiesFrames::shared();

  // Frames 0 and 1 first, each alone, so they are the two oldest stored;
  // then 398 more in any order (two workers finish them as they may): the
  // cache holds exactly these 400.
  ASSERT_FALSE(ask(takes[0], 0).picture.isNull());
  ASSERT_FALSE(ask(takes[0], fraction(1)).picture.isNull());
  QObject context;
  int answered = 0;
  for (int n = 2; n < 400; ++n)
    frames.frame(takes[n / 25], fraction(n % 25), &context, [&](const QImage&) { ++answered; });
  ASSERT_TRUE(spinUntil([&] { return answered == 398; }));
  ASSERT_EQ(frames.count(), DailiesFrames::capacity);
  for (int n = 0; n < 400; ++n) ASSERT_TRUE(frames.holds(keyOf(n))) << n;

  EXPECT_TRUE(ask(takes[0], 0).atOnce);
  ASSERT_FALSE(ask(takes[16], fraction(0)).picture.isNull());  // frame 400
  EXPECT_EQ(frames.count(), DailiesFrames::capacity);
  EXPECT_FALSE(frames.holds(keyOf(0)));
  EXPECT_TRUE(frames.holds(keyOf(1)));

  std::size_t decoded = frames.decoded();
  Answer anew = ask(takes[0], 0);
  EXPECT_FALSE(anew.atOnce);
  EXPECT_FALSE(anew.picture.isNull());
  EXPECT_EQ(frames.decoded(), decoded + 1);
  EXPECT_TRUE(frames.holds(keyOf(0)));
  EXPECT_FALSE(frames.holds(keyOf(1)));
  EXPECT_EQ(frames.count(), DailiesFrames::capacity);
}

}  // namespace
