/*
 * Runs the face and text engines over small pictures and checks the boxes, eye points and words
 * they give back, in fractions of the picture counted from its bottom left. A case makes its own
 * folder, has ffmpeg turn a file into raw RGBA through pictureOf, and hands that Picture to the
 * engine of the calling thread. Faces take two steps, rectangles for the boxes and then landmarks
 * for eyes, yaw and pitch; measurable gives both in one call, above a smallest height. Places are
 * mostly checked within tolerances, since a detector's box is not exact to the pixel.
 */
#include "media/MediaFixtures.hpp"
#include "media/vision/Vision.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace korvessan::vision {
namespace {

namespace fs = std::filesystem;

// A picture file read back as the engines take it, through the real ffmpeg.
Picture pictureOf(const korvessan::testing::TestFolder& folder, const fs::path& file, int width, int height) {
  // The name is fixed, so a second call in the same folder uses the same path. An earlier Picture
  // is not touched by that: it holds its bytes in memory.
  const fs::path raw = folder / "picture.rgba";
  // Both sides are given to the scale filter, so a source of other proportions would be stretched,
  // not padded. Raw RGBA has no header and no row padding, which is what lets the size be checked
  // by plain multiplication.
  korvessan::testing::ffmpeg({"-i", file.string(), "-vf",
                              "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f", "rawvideo",
                              "-pix_fmt", "rgba", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  // The empty braces are the end-of-stream iterator, so the whole file is read. A file that could
  // not be opened gives no bytes, and the size check below reports it.
  Picture picture{width, height, {std::istreambuf_iterator<char>(in), {}}};
  // A 256 × 256 picture must be 262144 bytes. The cast comes first so that the product is worked
  // out in size_t, not int.
  EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(width) * height * 4);
  return picture;
}

// A still of ffmpeg's source `ground` with its filter `drawing` over it.
fs::path still(const korvessan::testing::TestFolder& folder, const std::string& name, const std::string& ground,
               const std::string& drawing) {
  const fs::path frame = folder / name;
  // The colour source has no end of its own; one frame is what makes ffmpeg stop. The extension of
  // `name` picks the picture format.
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", ground, "-vf", drawing, "-frames:v", "1", frame.string()});
  return frame;
}

const fs::path astronaut() {
  return fs::path(KORVESSAN_SOURCE_DIR) / "tests/media/fixtures/astronaut.jpg";
}

TEST(FaceEngine, FindsTheAstronautWithBothEyesAndAHeadTurnedToTheCamera) {
  korvessan::testing::TestFolder folder;
  const Picture picture = pictureOf(folder, astronaut(), 256, 256);
  FaceDetector& detector = threadFaceDetector();
  const std::vector<Face> faces = detector.rectangles(picture);
  // An assertion, not an expectation, because faces[0] is read next.
  ASSERT_EQ(faces.size(), 1u);
  const Box& box = faces[0].box;
  // Her face sits in the upper middle of the portrait; the origin is the bottom left.
  EXPECT_GE(box.height * 256, 50);  // tall enough to measure its eyes
  EXPECT_GT(box.midY(), 0.5);
  // On 256 pixels, 0.3 to 0.7 is from about 77 to 179.
  EXPECT_GT(box.midX(), 0.3);
  EXPECT_LT(box.midX(), 0.7);

  const std::vector<Face> marked = detector.landmarks(picture, faces);
  ASSERT_EQ(marked.size(), 1u);
  ASSERT_TRUE(marked[0].landmarks);
  const FaceLandmarks& marks = *marked[0].landmarks;
  // Exactly 1.0: the box was confirmed as a frontal face. A box on the background gets exactly
  // 0.0, as a later case shows.
  EXPECT_EQ(marks.confidence, 1.0);
  // Six points outline an eye. The two counts also keep meanX from dividing by zero.
  ASSERT_EQ(marks.leftEye.size(), 6u);
  ASSERT_EQ(marks.rightEye.size(), 6u);
  auto meanX = [](const std::vector<Point>& eye) {
    double sum = 0;
    for (const Point& p : eye) sum += p.x;
    return sum / eye.size();
  };
  // The person's left eye is on the picture's right.
  EXPECT_GT(meanX(marks.leftEye), meanX(marks.rightEye));
  for (const std::vector<Point>* eye : {&marks.leftEye, &marks.rightEye})
    for (const Point& p : *eye) {
      EXPECT_GT(p.x, box.x);
      EXPECT_LT(p.x, box.maxX());
      EXPECT_GT(p.y, box.midY());  // eyes in the face's upper half
      EXPECT_LT(p.y, box.maxY());
    }
  // Measurable eyes: outlines of more than a pixel's width, open wider than a slit.
  for (const std::vector<Point>* eye : {&marks.leftEye, &marks.rightEye}) {
    // The extremes start at the wrong ends of the 0 to 1 range, so the first point replaces all
    // four.
    double left = 1, right = 0, bottom = 1, top = 0;
    for (const Point& p : *eye) {
      left = std::min(left, p.x), right = std::max(right, p.x);
      bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    // Back to pixels before the ratio is taken; one factor serves both because the picture is
    // square. An eye 0.08 wide and 0.025 high is 20.48 by 6.4 pixels, a ratio of 0.3125, well
    // inside the bounds.
    const double width = (right - left) * 256, height = (top - bottom) * 256;
    EXPECT_GT(width, 1);
    EXPECT_GT(height / width, 0.1);
    EXPECT_LT(height / width, 0.7);
  }
  // Yaw and pitch are optional, so they are asserted before they are read. Only their size matters
  // here; the sign just tells the side.
  ASSERT_TRUE(marked[0].yaw);
  ASSERT_TRUE(marked[0].pitch);
  EXPECT_LE(std::abs(*marked[0].yaw), 0.6);
  EXPECT_LE(std::abs(*marked[0].pitch), 0.5);
}

TEST(FaceEngine, AMirroredFaceIsStillOneFaceAndTheTurnChangesSide) {
  korvessan::testing::TestFolder folder;
  const fs::path mirrored = folder / "mirrored.png";
  korvessan::testing::ffmpeg({"-i", astronaut().string(), "-vf", "hflip", mirrored.string()});
  FaceDetector& detector = threadFaceDetector();
  const Picture straight = pictureOf(folder, astronaut(), 256, 256);
  const Picture flipped = pictureOf(folder, mirrored, 256, 256);
  const std::vector<Face> a = detector.landmarks(straight, detector.rectangles(straight));
  const std::vector<Face> b = detector.landmarks(flipped, detector.rectangles(flipped));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Mirroring takes a centre at x to 1 - x, so 0.45 becomes 0.55. The tolerance of 0.03 is nearly
  // 8 pixels of 256.
  EXPECT_NEAR(a[0].box.midX(), 1 - b[0].box.midX(), 0.03);
  ASSERT_TRUE(a[0].yaw && b[0].yaw);
  // A turn of the head is the same size the other way in the mirror.
  EXPECT_NEAR(*a[0].yaw, -*b[0].yaw, 0.1);
}

TEST(FaceEngine, FindsNoFaceInATestPatternAndRefusesAnEmptyPicture) {
  korvessan::testing::TestFolder folder;
  const fs::path pattern = folder / "pattern.png";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", pattern.string()});
  FaceDetector& detector = threadFaceDetector();
  EXPECT_TRUE(detector.rectangles(pictureOf(folder, pattern, 640, 360)).empty());
  // Caught by hand instead of with EXPECT_THROW, because the code and the message are both
  // compared and the error is then passed on to withName.
  try {
    detector.rectangles(Picture{});
    FAIL() << "an empty picture was analysed";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "analysis_failed");
    EXPECT_EQ(e.message(), "Couldn't analyse the pictures: the picture is empty or short.");
    // withName puts the file's name before the colon and leaves the code as it was.
    const KorvessanError named = withName(e, "take.mov");
    EXPECT_EQ(named.code(), "analysis_failed");
    EXPECT_EQ(named.message(), "Couldn't analyse the pictures of take.mov: the picture is empty or short.");
  }
  // An error with another code comes back equal to what went in, without the name.
  const KorvessanError other("cancelled", "Stopped.");
  EXPECT_EQ(withName(other, "take.mov"), other);
}

TEST(FaceEngine, LandmarksOfBoxesFoundElsewhereTellAFrontalFaceByLookingAgain) {
  korvessan::testing::TestFolder folder;
  const Picture picture = pictureOf(folder, astronaut(), 256, 256);
  FaceDetector& detector = threadFaceDetector();
  const std::vector<Face> found = detector.rectangles(picture);
  ASSERT_EQ(found.size(), 1u);
  // The same face a little off, as another detector would box it, and a box on the background.
  Face moved = found[0];
  // 0.01 is about 2.6 pixels here, right and down: enough to differ from the detector's own box,
  // but still on the face.
  moved.box.x += 0.01;
  moved.box.y -= 0.01;
  Face background;
  // A square of about 51 pixels near the bottom left corner, away from the face.
  background.box = Box{0.02, 0.02, 0.2, 0.2};
  const std::vector<Face> marked = detector.landmarks(picture, {moved, background});
  // A box without a face is not dropped: the results match the given boxes one to one and in
  // order, and only the confidence tells them apart.
  ASSERT_EQ(marked.size(), 2u);
  ASSERT_TRUE(marked[0].landmarks && marked[1].landmarks);
  EXPECT_EQ(marked[0].landmarks->confidence, 1.0);
  EXPECT_EQ(marked[1].landmarks->confidence, 0.0);
  EXPECT_DOUBLE_EQ(marked[0].box.x, moved.box.x);  // the boxes stay as given
}

TEST(FaceEngine, MeasurableFacesAreTheFullSearchsFacesAboveTheSmallestHeight) {
  korvessan::testing::TestFolder folder;
  const Picture picture = pictureOf(folder, astronaut(), 256, 256);
  FaceDetector& detector = threadFaceDetector();
  const std::vector<Face> full = detector.landmarks(picture, detector.rectangles(picture));
  ASSERT_EQ(full.size(), 1u);
  const double height = full[0].box.height;
  // No limit, 50 pixels, and the face's own height: a face exactly at the limit must still be
  // found.
  for (double smallest : {0.0, 50.0 / 256, height}) {
    SCOPED_TRACE(smallest);
    const std::vector<Face> quick = detector.measurable(picture, smallest);
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_NEAR(quick[0].box.midX(), full[0].box.midX(), 0.03);
    EXPECT_NEAR(quick[0].box.midY(), full[0].box.midY(), 0.03);
    // The quick search may box the face a tenth larger or smaller; a height of 0.3 may come back
    // as 0.27 to 0.33.
    EXPECT_NEAR(quick[0].box.height, height, 0.1 * height);
    ASSERT_TRUE(quick[0].landmarks && quick[0].yaw);
    EXPECT_EQ(quick[0].landmarks->confidence, 1.0);  // found by the frontal cascade
    EXPECT_EQ(quick[0].landmarks->leftEye.size(), 6u);
    EXPECT_NEAR(*quick[0].yaw, *full[0].yaw, 0.15);
  }
  // Windows far larger than her face find nobody.
  EXPECT_TRUE(detector.measurable(picture, std::min(1.0, 2.5 * height)).empty());
}

TEST(FaceEngine, EachThreadHasItsOwnDetectorAndTheyAgree) {
  korvessan::testing::TestFolder folder;
  const Picture picture = pictureOf(folder, astronaut(), 256, 256);
  FaceDetector* mine = &threadFaceDetector();
  std::vector<Face> here = mine->landmarks(picture, mine->rectangles(picture));
  FaceDetector* theirs = nullptr;
  std::vector<Face> there;
  // Joined at once, so `theirs` and `there` are fully written before they are read below. After
  // the join the other detector serves only as an address to compare.
  std::thread([&] {
    theirs = &threadFaceDetector();
    there = theirs->landmarks(picture, theirs->rectangles(picture));
  }).join();
  EXPECT_NE(mine, theirs);
  ASSERT_EQ(here.size(), there.size());
  ASSERT_EQ(here.size(), 1u);
  // The same pixels through the same steps, so no tolerance beyond rounding is allowed.
  EXPECT_DOUBLE_EQ(here[0].box.x, there[0].box.x);
  EXPECT_DOUBLE_EQ(*here[0].yaw, *there[0].yaw);
}

TEST(TextEngine, ReadsAWordDrawnOnAFrameWithItsBoxAndCharacters) {
  korvessan::testing::TestFolder folder;
  // Black on white at (160, 200) from the top left, 48 px, on a 640 × 360 frame.
  const fs::path frame = still(folder, "settings.png", "color=c=white:size=640x360",
                               "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text=Settings:"
                               "fontsize=48:fontcolor=black:x=160:y=200");
  const std::vector<TextLine> lines = threadTextRecognizer().read(pictureOf(folder, frame, 640, 360));
  // One line, not one per letter or a stray second reading.
  ASSERT_EQ(lines.size(), 1u);
  const TextLine& line = lines[0];
  EXPECT_EQ(line.text, "Settings");
  EXPECT_GT(line.confidence, 0.5);
  EXPECT_LE(line.confidence, 1.0);
  EXPECT_NEAR(line.box.x, 160.0 / 640, 0.02);
  // The origin is the bottom left: the word's top is 200 px down.
  EXPECT_NEAR(line.box.maxY(), 1 - 200.0 / 360, 0.03);
  // The word must be 150 to 260 pixels wide, so a box round a part of it or round the whole frame
  // fails.
  EXPECT_GT(line.box.width, 150.0 / 640);
  EXPECT_LT(line.box.width, 260.0 / 640);
  // One symbol for each letter of the word; front() and back() below rely on there being some.
  ASSERT_EQ(line.symbols.size(), 8u);
  std::string spelled;
  for (const TextSymbol& s : line.symbols) spelled += s.text;
  EXPECT_EQ(spelled, "Settings");
  for (size_t i = 1; i < line.symbols.size(); ++i) EXPECT_GT(line.symbols[i].box.x, line.symbols[i - 1].box.x) << i;
  // The line's box ends where its outer letters do, to about 3 pixels of 640.
  EXPECT_NEAR(line.symbols.front().box.x, line.box.x, 0.005);
  EXPECT_NEAR(line.symbols.back().box.maxX(), line.box.maxX(), 0.005);
}

TEST(TextEngine, ReadsTwoLinesInOrderAndNothingOnAPlainFrame) {
  korvessan::testing::TestFolder folder;
  // Ends in a colon so that the text and its place can follow as further options of the same
  // filter.
  const std::string font = "fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontsize=40:fontcolor=white:";
  const fs::path frame =
      still(folder, "two.png", "color=c=0x202020:size=800x450",
            "drawtext=" + font + "text=Export:x=60:y=80,drawtext=" + font + "text=Cancel:x=60:y=300");
  const std::vector<TextLine> lines = threadTextRecognizer().read(pictureOf(folder, frame, 800, 450));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Export");
  EXPECT_EQ(lines[1].text, "Cancel");
  // y grows upwards, so the line drawn 80 pixels down has the larger one.
  EXPECT_GT(lines[0].box.y, lines[1].box.y);

  const fs::path plain = folder / "plain.png";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:size=320x180", "-frames:v", "1", plain.string()});
  // No text is an empty result, not an error; a picture without pixels is an error.
  EXPECT_TRUE(threadTextRecognizer().read(pictureOf(folder, plain, 320, 180)).empty());
  EXPECT_THROW(threadTextRecognizer().read(Picture{}), KorvessanError);
}

// Readings run side by side, each on its own thread; a recogniser that
// brought a team of its own would have them wait on each other.
TEST(TextEngine, AReadingStartsNoThreadsOfItsOwn) {
  korvessan::testing::TestFolder folder;
  const fs::path frame = still(folder, "team.png", "color=c=white:size=800x450",
                               "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontsize=40:"
                               "text=Harbour Works open day:x=60:y=200");
  // Made before the reader starts, so that nothing the ffmpeg run needs falls between the two
  // counts.
  const Picture picture = pictureOf(folder, frame, 800, 450);
  // Linux keeps one folder for each thread of the process here, and the iterator leaves out "."
  // and "..", so the distance is the number of threads.
  auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}); };
  // A fresh thread, so a team from an earlier reading can't be counted before.
  std::ptrdiff_t before = 0, after = 0;
  std::vector<TextLine> lines;
  std::thread reader([&] {
    before = threads();
    lines = threadTextRecognizer().read(picture);
    // Counted while the reader still runs, so threads a recogniser kept waiting for its next
    // reading would show.
    after = threads();
  });
  reader.join();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Harbour Works open day");
  // Not equality: an unrelated thread may end during the reading and lower the count.
  EXPECT_LE(after, before);
}

}  // namespace
}  // namespace korvessan::vision
