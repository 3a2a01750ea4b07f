/*
 * Checks a contact sheet in three stages: the arithmetic of its grid, a sheet rendered from a real
 * video, and the drawing of cells, footer and marks. layout gives the sheet's size, the cells'
 * boxes and the time of each frame, and the other stages find their pixels from it. Boxes count y
 * from the bottom of the sheet while picture rows count from the top, so the drawing test flips y
 * before it reads a pixel. The render test needs ffmpeg, ffprobe and tesseract.
 */
#include "media/MediaFixtures.hpp"
#include "media/index/ContactSheet.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/vision/PictureFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::ContactSheet {
namespace {

namespace fs = std::filesystem;

// The sheet is 1600 wide with 8 pixels round each cell. At 16 frames of 16:9 that's (1600 - 5 * 8)
// / 4 = 390 by 219, and 4 * 219 + 5 * 8 = 916 high. The first cell is at the top, so its y is 916
// - 8 - 219 = 689. No frames are laid out as one.
TEST(ContactSheetLayout, GridsOfTheSheet) {
  const struct {
    const char* name;
    int frames;
    double end, shape;
    int columns, rows, height, cellW, cellH;
    vision::Box first, last;
    std::vector<double> someTimes;
  } cases[] = {
      {"16 at 16:9",
       16,
       60,
       16.0 / 9,
       4,
       4,
       916,
       390,
       219,
       {8, 689, 390, 219},
       {1202, 8, 390, 219},
       {1.875, 5.625, 9.375}},
      {"one frame", 1, 10, 16.0 / 9, 2, 1, 459, 788, 443, {8, 8, 788, 443}, {8, 8, 788, 443}, {5.0}},
      {"no frames", 0, 10, 16.0 / 9, 2, 1, 459, 788, 443, {8, 8, 788, 443}, {8, 8, 788, 443}, {5.0}},
      {"five squares", 5, 10, 1.0, 3, 2, 1068, 522, 522, {8, 538, 522, 522}, {538, 8, 522, 522}, {1, 3, 5, 7, 9}},
      {"forty", 40, 10, 16.0 / 9, 6, 7, 1079, 257, 145, {8, 926, 257, 145}, {803, 8, 257, 145}, {}},
      {"tall", 16, 10, 9.0 / 16, 4, 4, 2812, 390, 693, {8, 2111, 390, 693}, {1202, 8, 390, 693}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Layout l = layout(c.frames, 0, c.end, c.shape);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.width, 1600);
    EXPECT_EQ(l.height, c.height);
    ASSERT_FALSE(l.cells.empty());
    for (const vision::Box& box : {l.cells.front(), l.cells.back()}) {
      EXPECT_EQ(box.width, c.cellW);
      EXPECT_EQ(box.height, c.cellH);
    }
    EXPECT_EQ(l.cells.front().x, c.first.x);
    EXPECT_EQ(l.cells.front().y, c.first.y);
    EXPECT_EQ(l.cells.back().x, c.last.x);
    EXPECT_EQ(l.cells.back().y, c.last.y);
    // Each time is the middle of its share: 60 seconds over 16 frames is 3.75 each, so the first
    // is 1.875 and the next 5.625.
    for (size_t i = 0; i < c.someTimes.size(); ++i) EXPECT_DOUBLE_EQ(l.times[i], c.someTimes[i]);
  }
  EXPECT_DOUBLE_EQ(layout(16, 0, 60, 16.0 / 9).times.back(), 58.125);
  // An end before the start leaves no span, so each frame falls on the start.
  for (double t : layout(4, 7, 3, 1).times) EXPECT_EQ(t, 7);
  MediaAsset sound = MediaInspector::inspect(korvessan::testing::fixture("sound.wav"), std::nullopt);
  // Sound has no picture to take a shape from, and gets 16:9.
  EXPECT_DOUBLE_EQ(aspect(sound), 16.0 / 9);
}

TEST(ContactSheetRender, SixteenFramesOfAMinuteWithReadableTimecodes) {
  korvessan::testing::TestFolder folder;
  const fs::path file = folder / "minute.mp4";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=60", "-c:v", "libx264",
                              "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  const MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  // The Index folder isn't there yet; render has to make it.
  const fs::path sheet = folder / "Index" / "take.jpg";
  const Layout l = render(take, 16, std::nullopt, sheet);
  EXPECT_EQ(l.height, 916);
  const JSONValue probe = korvessan::testing::ffprobe(sheet);
  EXPECT_EQ(probe["streams"][0]["width"], 1600);
  EXPECT_EQ(probe["streams"][0]["height"], 916);
  const vision::Picture picture = korvessan::testing::pictureOf(sheet, 1600, 916, folder / "scratch.rgba");
  // Row 2, column 3 lies in the 8-pixel margin, so this is the background. The tolerance of 3 is
  // there because JPEG is lossy.
  const unsigned char* margin = &picture.rgba[(2 * 1600 + 3) * 4];
  EXPECT_NEAR(margin[0], 9, 3);
  EXPECT_NEAR(margin[1], 10, 3);
  EXPECT_NEAR(margin[2], 12, 3);
  // The first cell's badge, read by the real tesseract.
  const fs::path badge = folder / "badge.png";
  // The crop is the lower left of the first cell, enlarged four times for tesseract. That cell's
  // frame is at 1.875 seconds: 0.875 * 25 = 21.875, so the badge should show second 1, frame 21.
  korvessan::testing::ffmpeg({"-i", sheet.string(), "-vf", "crop=116:30:15:191,scale=iw*4:ih*4", badge.string()});
  // One thread: its OpenMP team spins against itself on a busy machine.
  const auto read =
      korvessan::testing::runProgram({"env", "OMP_THREAD_LIMIT=1", "tesseract", badge.string(), "-", "--psm", "7"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("00:01:21"), std::string::npos) << read.out;
}

TEST(ContactSheetDraw, FooterMarksAndPlaceholders) {
  const Layout l = layout(4, 0, 10, 16.0 / 9);
  const vision::Picture plain = draw(l, {}, {}, {}, std::nullopt);
  EXPECT_EQ(plain.height, l.height);
  // Every cell without a picture is the placeholder colour (20, 22, 26).
  const vision::Box& cell = l.cells[1];
  // Box y counts from the bottom and rows from the top, so the row is turned over.
  const int row = plain.height - 1 - static_cast<int>(cell.y + cell.height / 2);
  const unsigned char* middle = &plain.rgba[(size_t(row) * plain.width + int(cell.x + cell.width / 2)) * 4];
  EXPECT_NEAR(middle[0], 20, 1);
  EXPECT_NEAR(middle[2], 26, 1);

  const vision::Picture footed = draw(l, {}, {}, {}, std::string("short"));
  // The footer adds 44 rows at the bottom, so the same row from the top still meets the same cell.
  EXPECT_EQ(footed.height, l.height + 44);
  // The cells keep their places from the top.
  EXPECT_EQ(footed.rgba[(size_t(row) * footed.width + int(cell.x + cell.width / 2)) * 4], middle[0]);
  // Two footers too wide for the sheet are cut to the same "x…".
  const vision::Picture cut = draw(l, {}, {}, {}, std::string(300, 'x'));
  const vision::Picture cutMore = draw(l, {}, {}, {}, std::string(400, 'x'));
  EXPECT_EQ(cut.rgba, cutMore.rgba);
  int rightmost = 0;
  // Looks for the rightmost bright pixel in the footer's rows only. The text has to run nearly the
  // full width, yet stop 4 pixels short of the edge.
  for (int y = cut.height - 44; y < cut.height; ++y)
    for (int x = 0; x < cut.width; ++x)
      if (cut.rgba[(size_t(y) * cut.width + x) * 4] > 100) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, 1400);
  EXPECT_LE(rightmost, 1600 - 4);

  // A marked cell: the light bar on its left edge.
  const vision::Picture marked = draw(l, {}, {"00:00:01"}, {0}, std::nullopt);
  const vision::Box& first = l.cells[0];
  const int barRow = marked.height - 1 - static_cast<int>(first.y + first.height / 2);
  // One pixel in from the cell's left edge is inside the bar. The same pixel of the unmarked sheet
  // is dark, so the light comes from the mark.
  EXPECT_GT(marked.rgba[(size_t(barRow) * marked.width + int(first.x) + 1) * 4], 240);
  EXPECT_LT(plain.rgba[(size_t(barRow) * plain.width + int(first.x) + 1) * 4], 40);
}

}  // namespace
}  // namespace korvessan::ContactSheet
