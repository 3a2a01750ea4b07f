// Which layer a take's picture shows, on takes made by ffmpeg and
// thumbnails written by the test: painted art for preview films and takes
// without footage, a readable thumbnail before any frame, else the poster
// frame, and the frame under the pointer while scrubbing.

#include "app/AppTestSupport.hpp"
#include "app/kit/DailiesFrames.hpp"
#include "app/kit/DailiesTakeThumb.hpp"
#include "app/kit/ThumbnailCache.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace fs = std::filesystem;

// Lets every queued request run and every decode land.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    DailiesFrames::shared().waitForWork();
    QCoreApplication::processEvents();
  }
}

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

void describe(DailiesTakeThumb& thumb, const std::string& id, const fs::path& file, const QString& thumbnail) {
  thumb.setAssetID(QString::fromStdString(id));
  thumb.setPath(QString::fromStdString(file.string()));
  thumb.setThumbnailPath(thumbnail);
  thumb.setDuration(4);
  thumb.setArt("night");
}

TEST(DailiesTakeThumb, PreviewFilmsAndTakesWithoutFootagePaintTheirArt) {
  TestFolder folder;
  fs::path file = folder / "P001.mov";
  makeNumberedTake(file);
  QString thumbnail = QString::fromStdString((folder / "P001.jpg").string());
  ASSERT_TRUE(QImage(QSize(32, 18), QImage::Format_RGB32).save(thumbnail));

  std::size_t decoded = DailiesFrames::shared().decoded();
  DailiesTakeThumb inPreview;
  describe(inPreview, "p1", file, thumbnail);
  inPreview.setPreview(true);
  DailiesTakeThumb noAsset;
  describe(noAsset, "", file, QString());
  settle();
  EXPECT_EQ(inPreview.shows(), "art");
  EXPECT_EQ(noAsset.shows(), "art");
  EXPECT_EQ(noAsset.taskKey(), "|poster");
  EXPECT_EQ(DailiesFrames::shared().decoded(), decoded);
  EXPECT_FALSE(DailiesFrames::shared().holds(DailiesFrames::key(file.string(), 3)));
}

TEST(DailiesTakeThumb, ThumbnailWhenReadableElsePosterAndScrubFrames) {
  TestFolder folder;
  fs::path file = folder / "S001.mov";
  makeNumberedTake(file);
  QString thumbnail = QString::fromStdString((folder / "S001.jpg").string());
  ASSERT_TRUE(QImage(QSize(32, 18), QImage::Format_RGB32).save(thumbnail));
  DailiesFrames& frames = DailiesFrames::shared();

  // A readable thumbnail shows and the frame cache is never asked.
  std::size_t decoded = frames.decoded();
  DailiesTakeThumb withThumbnail;
  describe(withThumbnail, "s1", file, thumbnail);
  EXPECT_EQ(withThumbnail.taskKey(), "s1|poster");
  ASSERT_TRUE(spinUntil([&] { return withThumbnail.shows() == "thumbnail"; }));
  settle();
  EXPECT_EQ(frames.decoded(), decoded);

  // Scrubbing from 0.40 to 0.43 crosses a 24th of the key, not of the frame:
  // both give step 10, the second from the cache.
  withThumbnail.setScrub(0.40);
  EXPECT_EQ(withThumbnail.taskKey(), "s1|9");
  ASSERT_TRUE(spinUntil([&] { return withThumbnail.shows() == "frame"; }));
  EXPECT_TRUE(frames.holds(DailiesFrames::key(file.string(), 10)));
  qint64 first = withThumbnail.image().cacheKey();
  decoded = frames.decoded();
  withThumbnail.setScrub(0.43);
  EXPECT_EQ(withThumbnail.taskKey(), "s1|10");
  settle();
  EXPECT_EQ(frames.decoded(), decoded);
  EXPECT_EQ(withThumbnail.image().cacheKey(), first);

  // The scrub ends: the thumbnail again.
  withThumbnail.setScrub(QVariant());
  EXPECT_EQ(withThumbnail.taskKey(), "s1|poster");
  settle();
  EXPECT_EQ(withThumbnail.shows(), "thumbnail");
  EXPECT_TRUE(withThumbnail.image().isNull());

  // Without one (the path unreadable counts as none), the poster frame at
  // step 3, which then replaces the last scrub frame.
  DailiesTakeThumb without;
  describe(without, "s2", file, QString::fromStdString((folder / "missing.jpg").string()));
  ASSERT_TRUE(spinUntil([&] { return without.shows() == "frame"; }));
  EXPECT_TRUE(frames.holds(DailiesFrames::key(file.string(), 3)));
  qint64 poster = without.image().cacheKey();
  without.setScrub(0.9);
  ASSERT_TRUE(spinUntil([&] { return without.image().cacheKey() != poster; }));
  without.setScrub(QVariant());
  ASSERT_TRUE(spinUntil([&] { return without.image().cacheKey() == poster; }));
  EXPECT_EQ(without.shows(), "frame");
}

// A thumbnail whose file looks like a picture but cannot be read whole (cut
// short as a write that never finished leaves it) counts as none: the poster
// frame is made instead of the card staying blank.
TEST(DailiesTakeThumb, AThumbnailThatCannotBeReadWholeGivesThePosterFrame) {
  TestFolder folder;
  fs::path file = folder / "B001.mov";
  makeNumberedTake(file);
  const fs::path broken = folder / "B001.png";
  {
    std::ofstream out(broken, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << std::string(40, '\x07');
  }
  const QString thumbnail = QString::fromStdString(broken.string());
  DailiesTakeThumb thumb;
  describe(thumb, "b1", file, thumbnail);
  ASSERT_TRUE(spinUntil([&] { return thumb.shows() == "frame"; })) << "still " << thumb.shows().toStdString();
  EXPECT_TRUE(DailiesFrames::shared().holds(DailiesFrames::key(file.string(), 3)));
  settle();
  ThumbnailCache::shared().waitForReads();
}

}  // namespace
