// The painted arts, the thumbnail cache, the player's mailbox, and the
// pictures, time texts and region as korvessan-app draws them.
#include "app/kit/FootageArtPainter.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/kit/ThumbnailCache.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <QPainter>

#include <atomic>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(Footage, ArtsHaveTheirCaseNamesAndPaintNothingInAnEmptyFrame) {
  EXPECT_EQ(footageArtNamed("dusk"), FootageArt::dusk);
  EXPECT_EQ(footageArtNamed("hands"), FootageArt::hands);
  EXPECT_EQ(footageArtNamed("Dusk"), std::nullopt);
  EXPECT_EQ(footageArtNamed(""), std::nullopt);
  for (auto art : {FootageArt::dusk, FootageArt::room, FootageArt::night, FootageArt::day, FootageArt::hands})
    EXPECT_EQ(footageArtNamed(footageArtName(art)), art);

  // A transparent image gives pixel value 0, so any stroke that reached the sampled pixel would
  // show.
  QImage untouched(10, 10, QImage::Format_ARGB32_Premultiplied);
  untouched.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is read; a QImage shouldn't be inspected
    // while a painter is still active on it.
    QPainter p(&untouched);
    FootageArtPainter::paint(p, FootageArt::dusk, QSizeF(0, 0));
  }
  EXPECT_EQ(untouched.pixel(5, 5), 0u);
  // One side of zero is enough for a null image, whatever the other side is.
  EXPECT_TRUE(FootageArtPainter::image(FootageArt::day, QSize(0, 40)).isNull());
}

TEST(Footage, NightsBuildingsStandOnTheBottomEdgeAndTheLastIsCutByTheRightOne) {
  // 1000 × 500: building 8 spans 915 … 1025, 0.34 × 500 tall; the sky above it.
  QImage night = FootageArtPainter::image(FootageArt::night, QSize(1000, 500));
  // x 990 lies within 915 … 1000, the part of the building left by the right edge. y 495 is close
  // to the ground, and y 300 is above the roof at 330.
  QRgb building = night.pixel(990, 495);
  QRgb sky = night.pixel(990, 300);
  EXPECT_NE(building, sky);
  EXPECT_EQ(night.pixel(990, 400), building);  // 0.34 × 500 = 170 tall: from y 330
  // Scaled with the frame: the same layers at half the size.
  QImage half = FootageArtPainter::image(FootageArt::night, QSize(500, 250));
  // The point (990, 400) halved. The roof is now at 250 − 85 = 165, so y 200 is still inside the
  // building, and its colour must match exactly.
  EXPECT_EQ(half.pixel(495, 200), building);
}

// Uses EXPECT because googletest's ASSERT macros need a function returning void. The default size
// matters to the cache's bound test, which counts 64 × 36 pixels for each picture.
std::filesystem::path writeStill(const std::filesystem::path& folder, const std::string& name, QColor colour,
                                 QSize size = {64, 36}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  auto path = folder / name;
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  return path;
}

// Asks until the worker's read arrives.
std::optional<QImage> shown(ThumbnailCache& cache, const QString& path) {
  // A picture already kept is returned at once. Otherwise this first call asks for the read, and
  // the last one looks again.
  if (auto now = cache.image(path)) return now;
  cache.waitForReads();
  // No event loop runs in these tests, so what the worker posted is delivered by hand. It has to
  // follow waitForReads, or there may be nothing posted yet to deliver.
  QCoreApplication::sendPostedEvents();
  return cache.image(path);
}

TEST(Footage, ThumbnailsAreReadOnAWorkerAndARewrittenFileShowsItsNewPicture) {
  TestFolder folder;
  ThumbnailCache cache(1 << 20);
  auto path = QString::fromStdString(writeStill(folder.path(), "t.png", Qt::red).string());
  // The first display reads nothing on the calling thread: the placeholder shows.
  EXPECT_EQ(cache.image(path), std::nullopt);
  auto first = shown(cache, path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pixelColor(1, 1), QColor(Qt::red));
  // Two displays of one version share one picture.
  EXPECT_EQ(cache.image(path)->cacheKey(), first->cacheKey());

  // Rewritten under the same path, with another size and time.
  writeStill(folder.path(), "t.png", Qt::blue, {80, 45});
  auto second = shown(cache, path);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pixelColor(1, 1), QColor(Qt::blue));
  // The new version took the place of the old one; were both kept, the count would be 2.
  EXPECT_EQ(cache.count(), 1u);
}

TEST(Footage, AFileThatCannotBeReadIsTriedAgainAtTheNextDisplay) {
  TestFolder folder;
  ThumbnailCache cache(1 << 20);
  auto file = folder / "late.png";
  auto path = QString::fromStdString(file.string());
  EXPECT_EQ(shown(cache, path), std::nullopt);  // missing
  writeText(file, "not a picture");
  EXPECT_EQ(shown(cache, path), std::nullopt);  // unreadable
  // A failed read leaves no entry behind. If it did, the good file written next under this path
  // could be answered with the old failure.
  EXPECT_EQ(cache.count(), 0u);
  writeStill(folder.path(), "late.png", Qt::green);
  auto now = shown(cache, path);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pixelColor(0, 0), QColor(Qt::green));
  // Removed: nothing shows, and nothing is kept for it.
  std::filesystem::remove(file);
  // Asked directly and not through shown: the missing file is noticed in the call itself, which
  // also drops the kept picture without waiting for a worker.
  EXPECT_EQ(cache.image(path), std::nullopt);
  EXPECT_EQ(cache.count(), 0u);
}

TEST(Footage, TheCacheStaysUnderItsBoundAfterAThousandPicturesAndDropsTheLeastRecent) {
  TestFolder folder;
  // Four bytes a pixel make 9,216 bytes a picture, so the bound of 460,800 holds exactly 50 of
  // them.
  const std::size_t one = 64 * 36 * 4;
  ThumbnailCache cache(50 * one);
  std::vector<QString> paths;
  for (int i = 0; i < 1000; ++i)
    paths.push_back(QString::fromStdString(
        writeStill(folder.path(), std::to_string(i) + ".png", QColor::fromHsv(i % 360, 200, 200)).string()));
  for (const auto& p : paths) {
    cache.image(p);
    ASSERT_LE(cache.bytes(), cache.bound());
  }
  cache.waitForReads();
  QCoreApplication::sendPostedEvents();
  EXPECT_LE(cache.bytes(), cache.bound());
  EXPECT_EQ(cache.count(), 50u);
  // Showing an early picture again keeps it over later ones.
  auto early = shown(cache, paths[960]);
  ASSERT_TRUE(early);
  // 49 pictures and the early one fill the 50 places exactly. The early one is by now the least
  // recent but still fits; one more would push it out, as 961 was.
  for (int i = 0; i < 49; ++i) shown(cache, paths[i]);
  EXPECT_TRUE(cache.image(paths[960]));
  EXPECT_EQ(cache.image(paths[961]), std::nullopt);
  // A picture larger than the whole bound is handed out but not kept.
  ThumbnailCache small(100);
  QImage handed;
  QObject::connect(&small, &ThumbnailCache::ready, [&](const QString&, const QImage& image) { handed = image; });
  // The picture needs 9,216 bytes against a bound of 100, so the second lookup in shown finds
  // nothing. The ready signal is where it's handed out.
  EXPECT_EQ(shown(small, paths[0]), std::nullopt);
  EXPECT_FALSE(handed.isNull());
  EXPECT_EQ(small.bytes(), 0u);
}

TEST(Footage, TheMailboxHoldsOnlyTheNewestFrameAcrossThreads) {
  FrameMailbox box;
  std::atomic<int> arrivals = 0;  // told on the posting thread
  // Connected without a receiver object, the lambda runs directly on the thread that emits, so the
  // counter has to be atomic.
  QObject::connect(&box, &FrameMailbox::arrived, [&] { ++arrivals; });
  EXPECT_EQ(box.take(), std::nullopt);
  constexpr int frames = 2000;
  std::thread producer([&] {
    for (int i = 1; i <= frames; ++i) {
      QImage frame(2, 2, QImage::Format_RGBA8888);
      // The frame's number is carried in its colour: 2000 is stored as red 208 and green 7, and
      // read back as 208 + 256 × 7.
      frame.fill(QColor(i % 256, i / 256, 0));
      box.post(frame);
    }
  });
  int taken = 0, last = 0;
  bool ordered = true;
  // Ends only because the last frame posted has no successor to replace it and so stays until
  // taken. A mailbox that lost its newest frame would keep this loop turning for good.
  while (last < frames) {
    if (auto frame = box.take()) {
      QColor c = frame->pixelColor(0, 0);
      int n = c.red() + 256 * c.green();
      ordered = ordered && n > last;
      last = n;
      ++taken;
    }
  }
  producer.join();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(box.posted(), std::uint64_t(frames));
  // Each posted frame is either taken or replaced unseen, never both. How many go each way depends
  // on the threads' timing, so only the sum is checked.
  EXPECT_EQ(box.dropped() + std::uint64_t(taken), std::uint64_t(frames));
  EXPECT_EQ(box.take(), std::nullopt);
  EXPECT_LE(arrivals, frames);
  // The height decides: 90 × 640 / 480 = 120 wide, and the 40 left over is split into 20 on each
  // side. A frame with no width gives an empty rectangle.
  EXPECT_EQ(PlayerSurface::fitted(QSizeF(640, 480), QSizeF(160, 90)), QRectF(20, 0, 120, 90));
  EXPECT_EQ(PlayerSurface::fitted(QSizeF(0, 480), QSizeF(160, 90)), QRectF());
}

// A room changed under a paused player: the new room's surface starts from
// the frame the old room's surface took, not from black.
TEST(Footage, ASurfaceMadeAnewOverATakenMailboxShowsItsNewestFrame) {
  FrameMailbox box;
  QImage frame(4, 2, QImage::Format_RGBA8888);
  frame.fill(Qt::red);
  box.post(frame);
  PlayerSurface first;
  first.setSource(&box);
  EXPECT_EQ(first.framesShown(), 1);
  EXPECT_EQ(box.take(), std::nullopt) << "the first surface took the frame";
  PlayerSurface second;
  // The mailbox has nothing left to take here, so the frame shown must come from what it remembers
  // apart from take. It's there as soon as setSource returns, with no events run.
  second.setSource(&box);
  EXPECT_EQ(second.framesShown(), 1);
  EXPECT_EQ(second.frameSize(), QSize(4, 2));
  // A mailbox that never had a frame leaves a new surface empty.
  FrameMailbox empty;
  PlayerSurface third;
  third.setSource(&empty);
  EXPECT_EQ(third.framesShown(), 0);
  EXPECT_TRUE(third.frameSize().isEmpty());
}

// ---- as drawn by korvessan-app

struct Scene {
  JSONValue tree;
  QImage picture;
};

// Both files are loaded into memory before the run holding their folder goes out of scope, so a
// Scene can be used after it.
Scene draw(const std::string& name) {
  SnapshotRun run;
  auto result =
      run.app({"--snapshot", name, "s.png"}, {{"KORVESSAN_SNAPSHOT_TREE", (run.folder / "tree.json").string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_GT(distinctColours(run.folder / "s.png"), 50);  // not blank
  return {JSONValue::parse(readText(run.folder / "tree.json")),
          QImage(QString::fromStdString((run.folder / "s.png").string()))};
}

// A missing field reads as −1, a size no drawn item has, so it fails the comparison instead of
// passing for a real 0.
QRectF rectOf(const JSONValue& n) {
  return {n.value("x", -1.0), n.value("y", -1.0), n.value("width", -1.0), n.value("height", -1.0)};
}

TEST(Footage, TheRegionIsOutlinedWhereItFallsWithItsTabAndHandles) {
  auto scene = draw("kit-region");
  const auto& region = named(scene.tree, "region");
  // The middle half of the 800 × 450 picture: from a quarter to three quarters of each side.
  EXPECT_EQ(rectOf(named(region, "outline")), QRectF(QPointF(200, 112.5), QPointF(600, 337.5)));
  EXPECT_EQ(named(region, "outline").value("borderWidth", 0.0), 1.5);
  const auto& tab = named(region, "tab");
  EXPECT_EQ(tab.value("x", 0.0), 200);
  EXPECT_EQ(tab.value("y", 0.0), 112.5 - 18);
  EXPECT_EQ(named(region, "tabText").value("text", ""), "1 · her hands");
  // Handles are numbered clockwise from the upper left corner, corners and edge middles in turn.
  // Each is 7 square around its centre, so handle 0 starts at (196.5, 109).
  const QPointF centres[] = {{200, 112.5}, {400, 112.5}, {600, 112.5}, {600, 225},
                             {600, 337.5}, {400, 337.5}, {200, 337.5}, {200, 225}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rectOf(named(region, "handle-" + std::to_string(i))),
              QRectF(centres[i] - QPointF(3.5, 3.5), QSizeF(7, 7)));
  }
  // The veil darkens outside at 35 % and leaves the inside as painted.
  QImage day = FootageArtPainter::image(FootageArt::day, QSize(800, 450));
  auto expectNear = [](QRgb got, QRgb want) {
    EXPECT_NEAR(qRed(got), qRed(want), 3);
    EXPECT_NEAR(qGreen(got), qGreen(want), 3);
    EXPECT_NEAR(qBlue(got), qBlue(want), 3);
  };
  expectNear(scene.picture.pixel(300, 250), day.pixel(300, 250));
  QRgb outside = day.pixel(50, 420);
  // A 35 % black veil leaves 65 % of each channel, so 200 would become 130. The tolerance of 3
  // leaves room for rounding.
  expectNear(scene.picture.pixel(50, 420),
             qRgb(qRound(qRed(outside) * 0.65), qRound(qGreen(outside) * 0.65), qRound(qBlue(outside) * 0.65)));
}

TEST(Footage, PicturesShowTheFileTheStillOrThePlayersFrame) {
  auto scene = draw("kit-pictures");
  // Rectangles from the tree are used directly as pixel positions in the picture, which holds only
  // while the snapshot has one pixel to a point.
  auto at = [&](const std::string& name) { return rectOf(named(scene.tree, name)); };
  auto colourAt = [&](QPointF p) { return QColor(scene.picture.pixel(p.toPoint())); };
  // The file's bright bar runs across the middle of the filled thumbnail, of
  // the cropped one and, in grey, of the locked one; the missing file shows
  // its art.
  QColor bar(240, 200, 60);
  for (const char* name : {"thumb-file", "thumb-crop"}) {
    SCOPED_TRACE(name);
    QColor got = colourAt(at(name).center());
    EXPECT_NEAR(got.red(), bar.red(), 4);
    EXPECT_NEAR(got.green(), bar.green(), 4);
    EXPECT_NEAR(got.blue(), bar.blue(), 4);
  }
  QColor grey = colourAt(at("thumb-grey").center());
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
  QRectF missing = at("thumb-missing");
  // The art scales with its frame, so it's painted again at the thumbnail's own size before the
  // same point is compared in both.
  QImage day = FootageArtPainter::image(FootageArt::day, missing.size().toSize());
  QColor art(day.pixel(10, 10));
  EXPECT_NEAR(colourAt(missing.topLeft() + QPointF(10, 10)).green(), art.green(), 3);

  // The player's 4:3 frame stands pillarboxed in the 16:9 picture.
  QRectF player = rectOf(named(named(scene.tree, "picture-player"), "picture"));
  EXPECT_NEAR(player.width() / player.height(), 16.0 / 9, 0.01);
  // A 4:3 frame fills three quarters of a 16:9 width, leaving an eighth black on each side; 4
  // pixels in from the left falls in that bar.
  EXPECT_EQ(colourAt(player.topLeft() + QPointF(4, player.height() / 2)), QColor(Qt::black));
  EXPECT_NE(colourAt(player.center()), QColor(Qt::black));
  // With neither a still nor a player: black at its ratio.
  QRectF empty = rectOf(named(named(scene.tree, "picture-empty"), "picture"));
  EXPECT_NEAR(empty.width() / empty.height(), 2.39, 0.01);
  EXPECT_EQ(colourAt(empty.center()), QColor(Qt::black));
  // The still wins over the player.
  EXPECT_TRUE(named(named(scene.tree, "picture-still"), "still").value("visible", false));
  EXPECT_FALSE(named(named(scene.tree, "picture-still"), "player").value("visible", true));
}

TEST(Footage, TimeLabelsAndShapeTagsReadAsTheirTablesSay) {
  auto scene = draw("kit-time");
  auto text = [&](const std::string& parent, const std::string& child) {
    return named(named(scene.tree, parent), child).value("text", "");
  };
  // 65 seconds read as 1:05, and hours appear only when there are some, as in 1:02:05. Frames are
  // counted from 1, and a time that isn't known shows dashes.
  EXPECT_EQ(text("label-plain", "time"), "1:05");
  EXPECT_FALSE(named(named(scene.tree, "label-plain"), "frame").value("visible", true));
  EXPECT_EQ(text("label-frames", "frame"), "\u00b7 frame 4 of 24");
  EXPECT_EQ(text("label-frames", "total"), "/ 1:02:05");
  EXPECT_EQ(text("label-total", "total"), "/ 1:00");
  EXPECT_EQ(text("label-rate", "frame"), "\u00b7 frame 1 of 1");
  EXPECT_EQ(text("label-rate", "total"), "/ \u2013:\u2013\u2013");
  EXPECT_EQ(text("label-nan", "time"), "\u2013:\u2013\u2013");
  EXPECT_EQ(text("label-nan", "frame"), "\u00b7 frame 1 of 24");
  // The longer side is 13 and the other follows the shape: 13 × 9 / 16 = 7.3125 for the wide one,
  // the same turned round for the vertical.
  struct {
    const char* tag;
    const char* name;
    double w, h;
  } shapes[] = {{"shape-wide", "Wide", 13, 7.3125},
                {"shape-vertical", "Vertical", 7.3125, 13},
                {"shape-thin", "Widescreen", 13, 5},
                {"shape-none", "Square", 13, 13}};
  for (auto s : shapes) {
    SCOPED_TRACE(s.tag);
    EXPECT_EQ(text(s.tag, "name"), s.name);
    auto glyph = rectOf(named(named(scene.tree, s.tag), "glyph"));
    EXPECT_NEAR(glyph.width(), s.w, 0.001);
    EXPECT_NEAR(glyph.height(), s.h, 0.001);
  }
  EXPECT_EQ(text("hud", "text"), "1:05 · 24 fps");
}

}  // namespace
