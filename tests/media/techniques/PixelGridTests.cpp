// The pixel grid: tracks measured from takes ffmpeg makes (a dark box moving
// over light grey, a face on a plain wall), their cache files, reading
// tracks back, the cells' mask and lines, and the compositor's pass against
// the same drawing worked out here.

#include "media/techniques/PixelGrid.hpp"
#include "media/techniques/SubjectCells.hpp"

#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/checks/LayoutAnalysis.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/gl/Compositor.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so the text compares byte for byte with the track measure() returned. A file
// that can't be opened gives an empty string, which no expected track matches.
std::string gridText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(const std::string& track) {
  std::vector<std::string> out;
  size_t start = 0;
  // The bound is <= so that text ending in a newline gives a last, empty line, and empty text
  // gives one empty line. Tests that count lines therefore also notice a stray newline at a
  // track's end.
  while (start <= track.size()) {
    size_t end = track.find('\n', start);
    if (end == std::string::npos) end = track.size();
    out.push_back(track.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The same coverage for every picture, or none; counts its calls.
struct StandInMask : SubjectMask::Masker {
  // Left empty, mask() answers that there is no subject, which is a different answer from a
  // coverage of 0.
  std::optional<float> value;
  bool leftHalfOnly = false;
  bool fails = false;
  std::atomic<int> calls{0};
  std::optional<SubjectMask::Coverage> mask(const vision::Picture& picture) override {
    // Counted ahead of the throw, so pictures on which the mask fails are in the total too.
    ++calls;
    if (fails) throw vision::analysisFailed("the stand-in fails");
    if (!value) return std::nullopt;
    SubjectMask::Coverage c{picture.width, picture.height,
                            std::vector<float>(static_cast<size_t>(picture.width) * picture.height, *value)};
    // Clears the columns from width / 2 on: in a 64-pixel picture 32 to 63, which are cells 8 to
    // 15 of 16.
    if (leftHalfOnly)
      for (int y = 0; y < picture.height; ++y)
        for (int x = picture.width / 2; x < picture.width; ++x)
          c.values[static_cast<size_t>(y) * picture.width + x] = 0;
    return c;
  }
};

vision::Picture greyPicture(int w, int h) {
  return vision::Picture{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 4, 200)};
}

// 4 s at 30 fps, 640 × 360: a 120-pixel dark box whose left edge is at 40 + 100 t over light grey.
fs::path boxTake(const fs::path& folder) {
  // The box is three 40-pixel cells wide and high. Its left edge goes from 40 to 440, so it stays
  // whole inside the 640-pixel frame for all 4 seconds.
  fs::path file = folder / "box.mp4";
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=0xd0d0d0:s=640x360:r=30:d=4", "-f", "lavfi", "-i",
                   "color=c=0x202020:s=120x120:r=30:d=4", "-filter_complex",
                   "[0:v][1:v]overlay=x='40+100*t':y=120:shortest=1", "-c:v", "libx264", "-preset", "ultrafast",
                   "-pix_fmt", "yuv420p", file.string()});
  return file;
}

TEST(SubjectCells, RowsSampleTimesAndCacheKinds) {
  // Rows are columns ÷ aspect, rounded: 16 ÷ (9/16) = 28.4 gives 28. The count doesn't fall below
  // 1 (1 ÷ 5 = 0.2), and an aspect of zero or less gives a finite 160 for 16 columns.
  struct Rows {
    int cols;
    double aspect;
    int rows;
  } shapes[] = {{16, 16.0 / 9, 9}, {16, 9.0 / 16, 28}, {16, 0, 160}, {16, -3, 160}, {1, 5, 1}, {64, 1, 64}};
  for (const Rows& r : shapes) {
    SCOPED_TRACE(std::to_string(r.cols) + " at " + std::to_string(r.aspect));
    EXPECT_EQ(SubjectCells::rows(r.cols, r.aspect), r.rows);
  }
  // Fifteen samples a second over 3 seconds are 45 steps, so 46 times with both ends. They are
  // rounded to milliseconds: 0.5 + 1/15 = 0.5667 becomes 0.567.
  std::vector<double> times = SubjectCells::sampleTimes(0.5, 3.5);
  ASSERT_EQ(times.size(), 46u);
  EXPECT_EQ(times[0], 0.5);
  EXPECT_EQ(times[1], 0.567);
  EXPECT_EQ(times[2], 0.633);
  EXPECT_EQ(times[44], 3.433);
  EXPECT_EQ(times[45], 3.5);
  // The range goes into the name in milliseconds, so another range or grid size gets another cache
  // file.
  EXPECT_EQ(SubjectCells::kind(16, 9, 0.5, 3.5), "cells-16x9-500-3500");
  // The start is moved up to 0 before the steps are counted: 0, 0.067, 0.133 and 0.2.
  std::vector<double> early = SubjectCells::sampleTimes(-1, 0.2);
  ASSERT_EQ(early.size(), 4u);
  EXPECT_EQ(early.front(), 0);
  EXPECT_EQ(early.back(), 0.2);
  // An end before the start still gives one sample, at the start.
  EXPECT_EQ(SubjectCells::sampleTimes(2, 1), std::vector<double>{2});
}

TEST(SubjectCells, AFrameBecomesOneDigitACell) {
  StandInMask mask;
  // 64 × 36 pixels in 16 × 9 cells make cells of 4 × 4 pixels, and 144 digits a frame.
  const vision::Picture picture = greyPicture(64, 36);
  mask.value = 0;
  EXPECT_EQ(SubjectCells::cells(picture, 16, 9, mask), std::string(144, '0'));
  mask.value = 1;
  EXPECT_EQ(SubjectCells::cells(picture, 16, 9, mask), std::string(144, 'f'));
  mask.value.reset();
  EXPECT_EQ(SubjectCells::cells(picture, 16, 9, mask), std::string(144, '0')) << "nobody in the frame";
  // Rows run from the top, columns from the left; a third covered is level 5.
  mask.value = 1;
  mask.leftHalfOnly = true;
  std::string halves;
  for (int r = 0; r < 9; ++r) halves += "ffffffff00000000";
  EXPECT_EQ(SubjectCells::cells(picture, 16, 9, mask), halves);
  mask.leftHalfOnly = false;
  // A cell's digit is its mean coverage on a scale of 15, in hexadecimal: 1/3 × 15 = 5.
  mask.value = 1.f / 3;
  EXPECT_EQ(SubjectCells::cells(picture, 4, 3, mask), std::string(12, '5'));
  // Pixels that don't divide evenly go to the last cell of their row and column.
  EXPECT_EQ(SubjectCells::cells(greyPicture(5, 1), 2, 1, mask), "55");
}

TEST(SubjectCells, ATakeIsMeasuredOnceAndItsTrackKeptInTheFacesCache) {
  testing::TestFolder folder;
  MediaAsset take = MediaInspector::inspect(boxTake(folder.path()), std::nullopt);
  const std::string track = SubjectCells::measure(take, 0.5, 3.5, 16, 16.0 / 9, folder.path());
  std::vector<std::string> lines = linesOf(track);
  // The header and 46 samples, with no newline after the last one, since linesOf would count a
  // 48th line.
  ASSERT_EQ(lines.size(), 47u);
  // After the version come columns, rows, samples a second and the time of the first sample.
  EXPECT_EQ(lines[0], "pixelGrid v1 16 9 15.0 0.5");
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i].size(), 144u);
    EXPECT_EQ(lines[i].find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // The box at 2.0 s (the line of sample 22) covers pixels 240–360 across and 120–240 down:
  // columns 6–8 and rows 3–5 of a 40 × 40 cell grid.
  const std::string& at2 = lines[1 + 22];
  // Digits run row by row: row 4, column 7 is digit 4 × 16 + 7 = 71.
  auto cell = [&](int row, int col) { return at2[static_cast<size_t>(row) * 16 + col]; };
  EXPECT_EQ(cell(4, 7), 'f') << at2;
  EXPECT_EQ(cell(0, 0), '0') << at2;
  EXPECT_EQ(cell(8, 15), '0') << at2;
  EXPECT_EQ(cell(4, 14), '0') << at2;
  // It moves right: its first full cell at 0.5 s lies left of the one at 3.5 s.
  EXPECT_LT(lines[1].find('f'), lines[46].find('f'));

  // The kind is spelled out here instead of built with kind(), so a change to the cache's naming
  // shows up as a failure.
  const fs::path cached = LayoutAnalysis::cache(take, "cells-16x9-500-3500", folder.path());
  EXPECT_EQ(cached.parent_path(), folder.path() / "Faces");
  EXPECT_EQ(gridText(cached), track);
  StandInMask counting;
  // Full coverage would measure as lines of "f", so getting the old track back shows that the mask
  // had no part in it.
  counting.value = 1;
  EXPECT_EQ(SubjectCells::measure(take, 0.5, 3.5, 16, 16.0 / 9, folder.path(), {}, &counting), track);
  EXPECT_EQ(counting.calls.load(), 0) << "the second call reads the cache";

  // A cache file that isn't a track is measured again; a failing mask is a line of "0".
  std::ofstream(cached, std::ios::binary | std::ios::trunc) << "{}";
  counting.fails = true;
  const std::string again = SubjectCells::measure(take, 0.5, 3.5, 16, 16.0 / 9, folder.path(), {}, &counting);
  // The count was still 0 after the cached call, so these 46 belong to this run: one a sample,
  // going on after each failure.
  EXPECT_EQ(counting.calls.load(), 46);
  EXPECT_EQ(linesOf(again).size(), 47u);
  EXPECT_EQ(linesOf(again)[5], std::string(144, '0'));

  // A range past the take's end keeps its header and nothing else; a range before 0 starts at 0.
  StandInMask none;
  // Four columns at aspect 1 make four rows. With no frame to measure, the header stays and ends
  // in a newline.
  EXPECT_EQ(SubjectCells::measure(take, 50, 51, 4, 1, folder.path(), {}, &none), "pixelGrid v1 4 4 15.0 50.0\n");
  EXPECT_EQ(linesOf(SubjectCells::measure(take, -2, 0.1, 4, 1, folder.path(), {}, &none))[0],
            "pixelGrid v1 4 4 15.0 0.0");

  // A stop asked for ends the measuring between frames, and nothing is kept.
  std::stop_source stop;
  // Asked for before the call, so the outcome doesn't depend on timing.
  stop.request_stop();
  try {
    SubjectCells::measure(take, 1, 2, 8, 1, folder.path(), stop.get_token(), &none);
    // Reached if measure() returns instead of throwing; without it a missing error would pass
    // unnoticed. The bad column counts below use the same pattern.
    ADD_FAILURE() << "measured";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  // Eight columns at aspect 1 give eight rows, so this is the name the stopped run would have
  // used. No earlier call measured this grid and range.
  EXPECT_FALSE(fs::exists(LayoutAnalysis::cache(take, SubjectCells::kind(8, 8, 1, 2), folder.path())));

  // The values just outside either end of 1 to 64, and a negative one.
  for (int cols : {0, 65, -3}) {
    SCOPED_TRACE(cols);
    try {
      SubjectCells::measure(take, 0, 1, cols, 1, folder.path(), {}, &none);
      ADD_FAILURE() << "measured";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "bad_argument");
      EXPECT_EQ(e.message(), "A pixel grid is 1 to 64 squares across.");
    }
  }
}

TEST(SubjectCells, AFaceSeedsTheSubject) {
  testing::TestFolder folder;
  // The astronaut at the left of a plain wall, 640 × 360, for a second.
  fs::path file = folder / "face.mp4";
  testing::ffmpeg({"-loop", "1", "-i", std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg", "-f",
                   "lavfi", "-i", "color=c=0x9a9a9a:s=640x360:r=30:d=1", "-filter_complex",
                   "[1:v][0:v]overlay=40:52:shortest=1", "-t", "1", "-c:v", "libx264", "-preset", "ultrafast",
                   "-pix_fmt", "yuv420p", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  // No masker is passed, so the built-in one does the work. 0 to 0.2 s gives four samples and the
  // header.
  std::vector<std::string> lines = linesOf(SubjectCells::measure(take, 0, 0.2, 16, 16.0 / 9, folder.path()));
  ASSERT_EQ(lines.size(), 5u);
  // The face is about pixels 110–190 across and 60–150 down: column 3, row 2 of 40-pixel cells.
  const std::string& first = lines[1];
  // Digits sort before letters, so at least 'a' means level 10 or more: two thirds of the cell
  // covered.
  EXPECT_GE(first[2 * 16 + 3], 'a') << first;
  for (int col = 12; col < 16; ++col) EXPECT_EQ(first[4 * 16 + col], '0') << first;
}

TEST(PixelGridTrack, ReadsTracksAndDropsLinesOfTheWrongLength) {
  // A header needs six fields with the right first word and 1 to 64 columns, the same limit
  // measure() has. The version word may differ.
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  } cases[] = {
      {"version 1", "pixelGrid v1 2 1 15.0 0.5\n0f", true},
      {"another version word", "pixelGrid v2 2 1 15.0 0.5\n0f", true},
      {"five fields", "pixelGrid v1 2 1 15.0\n0f", false},
      {"seven fields", "pixelGrid v1 2 1 15.0 0.5 x\n0f", false},
      {"another first word", "pixelgrid v1 2 1 15.0 0.5\n0f", false},
      {"a count that isn't a whole number", "pixelGrid v1 2.5 1 15.0 0.5\n0f", false},
      {"no columns", "pixelGrid v1 0 1 15.0 0.5\n", false},
      {"65 columns", "pixelGrid v1 65 1 15.0 0.5\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PixelGrid::track(c.text) != nullptr, c.reads);
  }
  // Covers several leniencies at once: a double space in the header, a blank line, a capital
  // digit, a line one digit short, and a "z", which reads as 0.
  auto grid = PixelGrid::track("pixelGrid  v1 3 1 15.0 12.067\n\n0fA\n0f\nz9f\n");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->cols, 3);
  EXPECT_EQ(grid->rows, 1);
  EXPECT_EQ(grid->fps, 15);
  EXPECT_EQ(grid->t0, 12.067);
  ASSERT_EQ(grid->looks.size(), 2u) << "the short line is dropped and the next moves up";
  EXPECT_EQ(grid->looks[0], (std::vector<uint8_t>{0, 15, 10}));
  EXPECT_EQ(grid->looks[1], (std::vector<uint8_t>{0, 9, 15}));
  // Compares pointers, not contents: the same text gives back the same parsed object.
  EXPECT_EQ(PixelGrid::track("pixelGrid  v1 3 1 15.0 12.067\n\n0fA\n0f\nz9f\n"), grid) << "kept once parsed";
}

TEST(PixelGridTrack, TheFramesLookTheMaskAndTheLines) {
  const Rect frame{0, 0, 1920, 1080};
  // Two cells and three looks, 1/15 s apart from 1.0 s on.
  ClipEffect grid("g", "pixelGrid", {}, std::nullopt, std::nullopt, "pixelGrid v1 2 1 15.0 1.0\n05\n6f\nf0");
  // Holds the effect by reference, so parameters changed further down take effect in later calls.
  // It needs an effect whose track can be read, as it dereferences the drawing.
  auto maskAt = [&](std::optional<double> t) { return PixelGrid::drawing(grid, t, frame)->mask; };
  EXPECT_EQ(maskAt(0.2), (std::vector<uint8_t>{0, 242})) << "before t0, the first look";
  EXPECT_EQ(maskAt(std::nullopt), (std::vector<uint8_t>{0, 242}));
  EXPECT_EQ(maskAt(1.0 + 1.0 / 15), (std::vector<uint8_t>{255, 255}));
  EXPECT_EQ(maskAt(1.0 + 1.6 / 15), (std::vector<uint8_t>{255, 0})) << "rounded to the nearest look";
  EXPECT_EQ(maskAt(90), (std::vector<uint8_t>{255, 0})) << "past the end, the last look";
  // Coverage ÷ threshold, capped at 1, times 255 and cut to a whole number: 5/15 ÷ 0.35 = 0.952,
  // and × 255 = 242.9 gives 242. Level 6 is 0.4, already past the threshold.
  EXPECT_EQ(PixelGrid::maskLevel(5, 0.35), 242);
  EXPECT_EQ(PixelGrid::maskLevel(6, 0.35), 255);
  EXPECT_EQ(PixelGrid::maskLevel(1, 0.35), 48);
  EXPECT_EQ(PixelGrid::maskLevel(1, 0.1), 170);
  // A threshold of 0 acts like a small one, so nothing is divided by zero, and an empty cell stays
  // at 0.
  EXPECT_EQ(PixelGrid::maskLevel(1, 0), PixelGrid::maskLevel(1, 0.05));
  EXPECT_EQ(PixelGrid::maskLevel(0, 0), 0);
  grid.params["threshold"] = 0;
  EXPECT_EQ(maskAt(0), (std::vector<uint8_t>{0, 255}));

  EXPECT_FALSE(PixelGrid::drawing(ClipEffect("g", "pixelGrid"), 0, frame)) << "no data";
  EXPECT_FALSE(PixelGrid::drawing(ClipEffect("g", "pixelGrid", {}, std::nullopt, std::nullopt, "x"), 0, frame));
  EXPECT_FALSE(PixelGrid::drawing(
      ClipEffect("g", "pixelGrid", {}, std::nullopt, std::nullopt, "pixelGrid v1 2 1 15.0 1.0\n0"), 0, frame))
      << "no looks";

  // The lines: "lines" 0 draws none; a number for the colour is the standard dark grey.
  EXPECT_TRUE(PixelGrid::drawing(grid, 0, frame)->lines);
  grid.params["lines"] = 0;
  EXPECT_FALSE(PixelGrid::drawing(grid, 0, frame)->lines);
  grid.params["lines"] = 0.6;
  grid.params["lineColor"] = 7;
  EXPECT_EQ(PixelGrid::drawing(grid, 0, frame)->lines, PixelGrid::lines(2, 1, frame, 1.5, "#141414", 0.6));

  struct Line {
    const char* what;
    Rect bounds;
    double width;
    std::string color;
    int x;                      // the column at the grid's middle line
    // Colours are multiplied by alpha: at 0.6, red is 255 × 0.6 = 153, and the grey #141414 is 20
    // × 0.6 = 12. A half-covered pixel gets 0.3 × 255 = 76.5, so 77.
    std::array<int, 4> full;    // its pixel
    std::array<int, 4> beside;  // the pixel to its right
  } lines[] = {
      // 1920 ÷ 2 − 0.75 = 959.25 rounds to 959: one pixel whole, half of the next.
      {"1.5 pixels", {0, 0, 1920, 1080}, 1.5, "#ff0000", 959, {153, 0, 0, 153}, {77, 0, 0, 77}},
      // 320 − 0.5 = 319.5 rounds away from zero.
      {"a pixel at the least", {0, 0, 640, 360}, 0.5, "ff0000", 320, {153, 0, 0, 153}, {0, 0, 0, 0}},
      {"a colour name is grey", {0, 0, 640, 360}, 1, "red", 320, {12, 12, 12, 153}, {0, 0, 0, 0}},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.what);
    auto drawn = PixelGrid::lines(2, 1, l.bounds, l.width, l.color, 0.6);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width, int(l.bounds.width));
    auto px = [&](int x, int y) {
      const uint8_t* p = &drawn->rgba[(static_cast<size_t>(y) * drawn->width + x) * 4];
      return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Two columns and one row have a single inner line, upright, so one row of pixels stands for
    // them all.
    EXPECT_EQ(px(l.x, 5), l.full);
    EXPECT_EQ(px(l.x + 1, 5), l.beside);
    EXPECT_EQ(px(l.x - 1, 5), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(px(0, 5), (std::array<int, 4>{0, 0, 0, 0})) << "no line on the outer edge";
  }
  EXPECT_FALSE(PixelGrid::lines(2, 1, Rect{0, 0, 0.5, 100}, 1, "#ffffff", 1)) << "no frame to draw on";
}

// Takes an sRGB channel from 0 to 1 to linear light. The reference must mix in linear values, as
// the compositor's floats are compared with them directly.
float fromSRGB(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

TEST(PixelGridPass, TheCompositorDrawsWhatTheCellsAndLinesSay) {
  constexpr int W = 64, H = 36;
  // Declared before the compositor, so it is destroyed after it.
  GLDevice device;
  Compositor compositor;
  // The colours change along both axes, so a picture drawn flipped or shifted would not match the
  // reference.
  auto image = std::make_shared<LayerImage>();
  image->width = W;
  image->height = H;
  image->transfer = Transfer::srgb;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      image->rgba.insert(image->rgba.end(), {uint8_t(x * 4), uint8_t(255 - y * 7), uint8_t((x * y) % 256), 255});
  auto below = std::make_shared<LayerImage>();
  below->width = W;
  below->height = H;
  below->transfer = Transfer::srgb;
  for (int i = 0; i < W * H; ++i) below->rgba.insert(below->rgba.end(), {40, 90, 200, 255});
  const float belowLinear[3] = {fromSRGB(40 / 255.f), fromSRGB(90 / 255.f), fromSRGB(200 / 255.f)};

  auto layerOf = [](std::shared_ptr<const LayerImage> picture, const std::string& id, int64_t lane) {
    RenderLayer layer;
    layer.kind = LayerKind::image;
    layer.image = std::move(picture);
    layer.clip = Clip(id, std::nullopt, id, ClipKind::video, lane, MediaTime::zero,
                      MediaRange(MediaTime::zero, MediaTime::fromSeconds(10)), 1);
    layer.start = 0;
    layer.end = 10;
    return layer;
  };
  // Cells are 16 × 12 pixels. The second look is all "f", so showing the wrong look at time zero
  // would leave every cell uncovered by the mask's cut.
  const std::string track = "pixelGrid v1 4 3 15.0 0.0\n0f5a3f06f0c1\nffffffffffff";
  RenderLayer gridded = layerOf(image, "g", 1);
  // 45 units of a 1080-high frame: 1.5 pixels here.
  gridded.clip.effects = std::vector<ClipEffect>{
      ClipEffect("g", "pixelGrid", {{"lineWidth", 45}, {"lineColor", "#ff8000"}}, std::nullopt, std::nullopt, track)};
  // The effect leaves "lines" out, so its strength must equal the 0.6 given here.
  auto lines = PixelGrid::lines(4, 3, Rect{0, 0, W, H}, 1.5, "#ff8000", 0.6);
  ASSERT_TRUE(lines);
  const std::string look = "0f5a3f06f0c1";

  // Alone, and over a lane below (drawn with the laying in one pass).
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "over another lane" : "alone");
    auto settings = std::make_shared<RenderSettings>();
    settings->fps = 24;
    settings->width = W;
    settings->height = H;
    std::vector<RenderLayer> layers{gridded};
    // Put in front, since the layers are listed from the lowest lane up.
    if (over) layers.insert(layers.begin(), layerOf(below, "b", 0));
    WorkerModel::Model model;
    model.video.instructions.emplace_back(MediaRange(MediaTime::zero, MediaTime::fromSeconds(100)), layers,
                                          std::nullopt, settings);
    model.video.renderWidth = W;
    model.video.renderHeight = H;
    model.video.frameDuration = MediaTime(1, 24);
    compositor.load(std::move(model));
    const std::vector<float> drawn = compositor.compose(MediaTime::zero).floats();

    int far = 0;
    for (int yTop = 0; yTop < H; ++yTop)
      for (int x = 0; x < W; ++x) {
        // The composed frame and the line drawing start at the bottom row, the picture and the
        // look at the top: yTop 0 is yUp 35.
        const int yUp = H - 1 - yTop;
        // Whole-number division finds the cell: x 20, yTop 15 is column 1, row 1, so digit 5, an
        // "f".
        const int level = std::stoi(look.substr(static_cast<size_t>((yTop * 3 / H) * 4 + x * 4 / W), 1), nullptr, 16);
        const float m = PixelGrid::maskLevel(level, 0.35) / 255.f;
        const uint8_t* source = &image->rgba[(static_cast<size_t>(yTop) * W + x) * 4];
        const uint8_t* line = &lines->rgba[(static_cast<size_t>(yUp) * W + x) * 4];
        const float a = line[3] / 255.f;
        // The line lies over the masked picture, so the picture adds its part through what the
        // line leaves open.
        const float coverage = a + m * (1 - a);
        for (int c = 0; c < 3; ++c) {
          const float kept = fromSRGB(source[c] / 255.f) * m;
          // Alpha has to be divided out before decoding and multiplied back afterwards, because
          // the sRGB curve isn't linear. Where there is no line, the test on a avoids dividing by
          // zero.
          const float drawnLine = a > 0 ? fromSRGB(line[c] / 255.f / a) * a : 0;
          float want = drawnLine + kept * (1 - a);
          if (over) want += belowLinear[c] * (1 - coverage);
          const float got = drawn[(static_cast<size_t>(yUp) * W + x) * 4 + c];
          // Counted instead of checked one by one, so a broken pass gives one failure and not up
          // to 6912 (64 × 36 × 3).
          if (std::fabs(got - want) * 255 > 1) ++far;
        }
      }
    EXPECT_EQ(far, 0) << "channels more than a level from the reference";
  }
}

}  // namespace
}  // namespace korvessan
