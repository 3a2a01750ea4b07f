/*
 * Grabs single pictures out of small takes with pictureAt and checks which frame came back, how
 * large it is and what happens when there is none. The takes are made so that a frame's grey gives
 * away its number: ffmpeg decodes the whole take once into a table of centre greys, and a grabbed
 * picture is matched against that table. The table therefore has to come from the same coded
 * frames as the input under test. Sound files and files that are no media at all are tried last.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/PictureGrab.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ffmpeg;
using testing::fixture;
using testing::TestFolder;

// Four seconds at 24 fps, 960 × 540, one key frame every two seconds, each
// frame's grey level telling its number, coded losslessly so the number
// survives.
void makeNumberedTake(const fs::path& out) {
  // With 96 frames the luma runs from 16 to 16 + 2 × 95 = 206, so no two frames share a level and
  // none is clipped. The picture is flat, so scaling leaves the level alone. B-frames make the
  // coded order differ from the shown order.
  ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=64x36:r=24:d=4,geq=lum=16+2*N:cb=128:cr=128,scale=960:540", "-c:v", "libx264",
          "-preset", "ultrafast", "-qp", "0", "-g", "48", "-bf", "2", "-pix_fmt", "yuv420p", out.string()});
}

// The grey of every frame as ffmpeg turns it into RGB at 480 × 270.
std::vector<int> greyLevels(const fs::path& take, const fs::path& scratch) {
  // Raw video has no header or padding: the frames lie back to back, 480 × 270 × 3 = 388800 bytes
  // apiece.
  ffmpeg({"-i", take.string(), "-vf", "scale=480:270", "-f", "rawvideo", "-pix_fmt", "rgb24", scratch.string()});
  std::ifstream in(scratch, std::ios::binary);
  std::vector<char> all((std::istreambuf_iterator<char>(in)), {});
  std::vector<int> levels;
  const size_t frame = 480 * 270 * 3, centre = (135 * 480 + 240) * 3;
  // An incomplete frame at the end is dropped, and an empty file gives no levels. The cast matters
  // because a plain char may be signed, which would turn greys above 127 negative.
  for (size_t at = 0; at + frame <= all.size(); at += frame)
    levels.push_back(static_cast<unsigned char>(all[at + centre]));
  return levels;
}

// The frame whose grey the picture's centre is nearest.
int frameNumber(const PixelImage& picture, const std::vector<int>& levels) {
  // Worked out from the picture's own size, so upright and turned pictures both work. The cast
  // comes first so that the product is computed as size_t.
  size_t centre = (static_cast<size_t>(picture.height / 2) * picture.width + picture.width / 2) * picture.bands;
  // The first band is enough, since a grey has equal red, green and blue. A buffer too short for
  // its stated size throws here.
  int grey = picture.pixels.at(centre);
  int best = 0;
  for (int n = 1; n < static_cast<int>(levels.size()); ++n)
    if (std::abs(levels[n] - grey) < std::abs(levels[best] - grey)) best = n;
  return best;
}

// The window opens at seconds − tolerance and the first frame in it wins, not the one nearest to
// the time asked for. At 1.0625 s with 0.03 it opens at 1.0325 s, which is frame 24.78, so frame
// 25 is taken. At 4.6 s with 0.5 it opens at 4.1 s, after the last frame at 95 / 24 s, so there is
// none.
TEST(PictureAt, TakesTheFirstFrameFromTheStartOfTheToleranceOnwards) {
  TestFolder folder;
  fs::path take = folder / "numbered.mov";
  makeNumberedTake(take);
  const std::vector<int> levels = greyLevels(take, folder / "levels.rgb");
  ASSERT_EQ(levels.size(), 96u);
  // One input for every case, forward and back, as the frame cache uses a take.
  auto input = MediaInput::open(take);
  struct Case {
    double seconds;
    double tolerance;
    std::optional<int> frame;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Case c : std::initializer_list<Case>{{2.0, 0.5, 36},
                                            {2.0, 0.0, 48},
                                            {0.0, 0.5, 0},
                                            {-0.3, 0.5, 0},
                                            {1.0, 0.0, 24},
                                            {1.02, 0.05, 24},
                                            {1.0625, 0.03, 25},
                                            {3.0, 0.5, 60},
                                            {4.0, 0.5, 84},
                                            {0.5, 0.5, 0},
                                            {4.6, 0.5, std::nullopt},
                                            {1.02, 0.0, std::nullopt},
                                            {10.0, 0.5, std::nullopt},
                                            {-2.0, 0.5, std::nullopt},
                                            {nan, 0.5, std::nullopt},
                                            {2.0, nan, std::nullopt},
                                            {2.5, 0.5, 48}}) {
    SCOPED_TRACE(::testing::Message() << c.seconds << " s, tolerance " << c.tolerance);
    // The 480 × 480 limit halves 960 × 540 to 480 × 270, the size the table of greys was made at.
    auto picture = pictureAt(*input, c.seconds, 480, 480, c.tolerance);
    ASSERT_EQ(picture.has_value(), c.frame.has_value());
    if (!picture) continue;
    EXPECT_EQ(picture->width, 480);
    EXPECT_EQ(picture->height, 270);
    EXPECT_EQ(picture->bands, 3);
    EXPECT_EQ(frameNumber(*picture, levels), *c.frame);
  }
}

TEST(PictureAt, TurnsRotatedFootageUprightAndNeverScalesUp) {
  TestFolder folder;
  fs::path take = folder / "numbered.mov";
  makeNumberedTake(take);
  const std::vector<int> levels = greyLevels(take, folder / "levels.rgb");
  fs::path tall = folder / "tall.mov";
  // The stream is copied, not coded again, so the table made from the unturned take still holds.
  ffmpeg({"-i", take.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", tall.string()});
  auto input = MediaInput::open(tall);
  auto picture = pictureAt(*input, 3.0, 480, 480, 0.5);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 270);
  EXPECT_EQ(picture->height, 480);
  EXPECT_EQ(frameNumber(*picture, levels), 60);

  // A small rotated take keeps its size, and its first frame is the one the
  // thumbnails show, pixel for pixel.
  auto small = MediaInput::open(fixture("rotated.mov"));
  auto first = firstPicture(*small, 480, 480);
  // A second input, so that the grab at 0 s doesn't start from wherever firstPicture left the
  // first one.
  auto small2 = MediaInput::open(fixture("rotated.mov"));
  auto atStart = pictureAt(*small2, 0.0, 480, 480, 0.5);
  ASSERT_TRUE(first);
  ASSERT_TRUE(atStart);
  EXPECT_EQ(atStart->width, 72);
  EXPECT_EQ(atStart->height, 128);
  EXPECT_EQ(atStart->pixels, first->pixels);
}

TEST(PictureAt, FilesWithoutPictureGiveNothingOrTheOpenError) {
  auto sound = MediaInput::open(fixture("sound.wav"));
  // Sound alone opens as media and merely has no picture: an empty answer, not an error.
  EXPECT_FALSE(pictureAt(*sound, 0.5, 480, 480, 0.5));

  TestFolder folder;
  fs::path notes = folder / "notes.mov";
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // open below.
  std::ofstream(notes) << "Scene 4, take 2: the good one.\n";
  try {
    MediaInput::open(notes);
    FAIL() << "a text file opened as media";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "media_error");
  }
}

}  // namespace
}  // namespace korvessan
