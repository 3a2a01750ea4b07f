/*
 * Checks where a take is cut into shots, from encoded videos down to bare numbers. The tests build
 * short takes with ffmpeg's synthetic sources, so the frame of each change is known, and run
 * detect on them for its ranges, samples and progress. Beneath that they try the feature prints,
 * whose distance tells scenes apart, and the choice of boundaries from distances and brightness.
 * In that choice a fall into black or a return from it counts as a crossing and goes before a
 * nearby peak in distance.
 */
#include "media/MediaFixtures.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace korvessan::ShotDetector {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::ffmpeg;

// The distance used in the table for prints of unequal length; it has to count as a peak like a
// finite one.
constexpr float inf = std::numeric_limits<float>::infinity();

MediaAsset made(const fs::path& file, std::vector<std::string> arguments) {
  // The encoding options and the file name go last, because ffmpeg applies output options to the
  // file that follows them. With -g 50 key frames may lie two seconds apart at 25 frames a second,
  // so most frames have to be decoded from an earlier one.
  arguments.insert(arguments.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50", file.string()});
  ffmpeg(arguments);
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  take.id = file.stem().string();
  take.name = file.stem().string();
  return take;
}

std::vector<std::string> lavfi(const std::string& source, double seconds) {
  // The first option of a filter follows "=", later ones ":". So "testsrc2" becomes
  // "testsrc2=size=…" and "color=c=black" becomes "color=c=black:size=…".
  const char joint = source.find('=') == std::string::npos ? '=' : ':';
  return {"-f", "lavfi", "-i", source + joint + "size=320x180:rate=25:duration=" + std::to_string(seconds)};
}

// Brightness as the test reads it: the mean grey of the whole frame.
double meanLevel(const vision::Picture& p) {
  double sum = 0;
  // Steps over four bytes a pixel and leaves out alpha. The weights add up to 1, so after the
  // divisions black is 0 and white is 1, the scale of the `black` limit it is compared with.
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    sum += 0.299 * p.rgba[i] + 0.587 * p.rgba[i + 1] + 0.114 * p.rgba[i + 2];
  return sum / (p.rgba.size() / 4) / 255;
}

TEST(ShotDetector, ThreeScenesCutExactlyAtTheirFrames) {
  korvessan::testing::TestFolder folder;
  std::vector<std::string> args = lavfi("testsrc2", 4);
  // Each source brings its own "-f lavfi -i", and the order in which they are pushed gives the
  // input numbers that the concat filter names.
  for (const char* source : {"smptehdbars", "rgbtestsrc"})
    for (const std::string& a : lavfi(source, 4)) args.push_back(a);
  args.insert(args.end(), {"-filter_complex", "[0][1][2]concat=n=3:v=1:a=0"});
  const MediaAsset take = made(folder / "three.mp4", args);
  const Result result = detect(take);
  ASSERT_EQ(result.ranges.size(), 3u);
  // Scenes of 4 s each; the ranges have to touch, each one starting where the last ended, with no
  // gap and the full 12 s covered.
  const double bounds[] = {0, 4, 8, 12};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(result.ranges[i].first, bounds[i]);
    EXPECT_DOUBLE_EQ(result.ranges[i].second, bounds[i + 1]);
  }
  // Four samples a second over 12 s make 48, so sample 5 lies at 5 × 0.25 = 1.25 s.
  EXPECT_EQ(result.samples.size(), 48u);
  EXPECT_DOUBLE_EQ(result.samples[5].time, 1.25);

  // The three scenes lie far apart; a frame and its re-encoded copy close together.
  const std::vector<vision::Picture> frames = SourceFrames::images(take, {2, 6, 10}, 512, 0);
  const std::vector<Print> prints = featurePrints(frames);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j) {
      SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
      EXPECT_GT(distance(prints[i], prints[j]), 0.5);
    }
  // Encoding the finished take again at a coarser quality changes the pixels but not the scenes,
  // which is the difference a print should barely notice.
  const MediaAsset copy = made(folder / "copy.mp4", {"-i", take.path, "-crf", "28"});
  const std::vector<Print> again = featurePrints(SourceFrames::images(copy, {2, 6, 10}, 512, 0));
  // The two limits leave room around 0.35, the distance that the table below treats as no cut yet:
  // scenes lie above 0.5, copies under 0.2.
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(distance(prints[i], again[i]), 0.2) << i;
}

TEST(ShotDetector, AFadeToBlackCutsAtTheFirstBlackFrameAndAgainWhenThePictureReturns) {
  korvessan::testing::TestFolder folder;
  std::vector<std::string> args = lavfi("testsrc2", 3);
  for (const std::string& a : lavfi("color=c=black", 1)) args.push_back(a);
  for (const std::string& a : lavfi("smptehdbars", 3)) args.push_back(a);
  // The fade covers frames 50 to 74, the black source 75 to 99, and the bars begin at frame 100,
  // which is 4 s.
  args.insert(args.end(), {"-filter_complex", "[0]fade=t=out:st=2:d=1[f];[f][1][2]concat=n=3:v=1:a=0"});
  const MediaAsset take = made(folder / "fade.mp4", args);
  // The first frame the test itself finds black.
  std::vector<double> middles;
  // Asks for the middle of each frame: frame 50 lasts from 2.00 to 2.04 s and is fetched at 2.02,
  // so rounding can't slip to its neighbour.
  for (int k = 50; k < 100; ++k) middles.push_back((k + 0.5) / 25);
  const std::vector<vision::Picture> frames = SourceFrames::images(take, middles, 512, 0);
  int firstBlack = -1;
  for (size_t i = 0; i < frames.size() && firstBlack < 0; ++i)
    if (meanLevel(frames[i]) < black) firstBlack = 50 + int(i);
  // Also catches the -1 of a search that found nothing, before the value is used as a frame
  // number.
  ASSERT_GT(firstBlack, 50);
  const Result result = detect(take);
  ASSERT_EQ(result.ranges.size(), 3u);
  // Samples lie 0.25 s apart, but the cut has to match the start of the black frame itself; were
  // that frame 72, the range would end at 2.88.
  EXPECT_NEAR(result.ranges[0].second, firstBlack / 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(result.ranges[1].second, 4.0);
  EXPECT_DOUBLE_EQ(result.ranges[2].second, 7.0);
}

TEST(ShotDetector, ShortStillAndSoundOnlyTakes) {
  korvessan::testing::TestFolder folder;
  // The scenes change at 0.4 s, less than half a second from the start, so the take stays one shot
  // although its picture changes. Its 0.8 s still give four samples, at 0, 0.25, 0.5 and 0.75.
  std::vector<std::string> args = lavfi("testsrc2", 0.4);
  for (const std::string& a : lavfi("smptehdbars", 0.4)) args.push_back(a);
  args.insert(args.end(), {"-filter_complex", "[0][1]concat=n=2:v=1:a=0"});
  const MediaAsset brief = made(folder / "brief.mp4", args);
  const Result shortOne = detect(brief);
  ASSERT_EQ(shortOne.ranges.size(), 1u);
  EXPECT_DOUBLE_EQ(shortOne.ranges[0].second, brief.duration.seconds());
  EXPECT_EQ(shortOne.samples.size(), 4u);

  // Shared by the still and the sound, neither of which may report progress.
  int calls = 0;
  MediaAsset still = MediaInspector::inspect(korvessan::testing::fixture("still.png"), std::nullopt);
  const Result stillResult = detect(still, std::nullopt, [&](double) { ++calls; });
  EXPECT_TRUE(stillResult.samples.empty());
  const MediaAsset sound = MediaInspector::inspect(korvessan::testing::fixture("sound.wav"), std::nullopt);
  const Result soundResult = detect(sound, std::nullopt, [&](double) { ++calls; });
  EXPECT_TRUE(soundResult.samples.empty());
  // Sound has no pictures to sample but still gets one range over its whole length.
  ASSERT_EQ(soundResult.ranges.size(), 1u);
  EXPECT_DOUBLE_EQ(soundResult.ranges[0].second, sound.duration.seconds());
  MediaAsset undefined = sound;
  // A time of 0 over 0 has no value, so there is no length to make a range from.
  undefined.duration = MediaTime(0, 0);
  EXPECT_TRUE(detect(undefined).ranges.empty());
  EXPECT_EQ(calls, 0);
}

TEST(ShotDetector, ProgressIsReportedOncePerBatch) {
  korvessan::testing::TestFolder folder;
  std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=30"};
  const MediaAsset take = made(folder / "long.mp4", args);
  std::mutex lock;
  std::vector<double> reports;
  detect(take, std::nullopt, [&](double f) {
    // Guards the list in case the reports come from another thread than the test's.
    std::lock_guard<std::mutex> held(lock);
    reports.push_back(f);
  });
  ASSERT_EQ(reports.size(), 3u);
  // 30 s at four samples a second are 120. The reports match 48, 96 and 120 samples done, so the
  // last batch is a shorter one and still ends at exactly 1.
  EXPECT_DOUBLE_EQ(reports[0], 0.4);
  EXPECT_DOUBLE_EQ(reports[1], 0.8);
  EXPECT_DOUBLE_EQ(reports[2], 1.0);
}

TEST(ShotDetector, BoundaryCandidates) {
  const struct {
    const char* name;
    // Entry k belongs to the sample at k × step and tells how far it lies from the one before; the
    // first has none before it and is 0.
    std::vector<float> distances;
    std::vector<double> luma;
    std::vector<size_t> expected;
    double step = 0.25;
  } cases[] = {
      {"one peak", {0, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {}, {2}},
      {"at the threshold is no cut", {0, 0.1f, 0.35f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {}, {}},
      {"too near the start", {0, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {}, {}},
      {"exactly half a second from either end", {0, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f}, {}, {2, 6}},
      {"equal neighbours both peak, the earlier kept", {0, 0.1f, 0.8f, 0.8f, 0.1f, 0.1f, 0.1f, 0.1f}, {}, {2}},
      {"the stronger of two near peaks",
       {0, 0.1f, 0.1f, 0.1f, 0.1f, 0.6f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
       {},
       {7},
       0.1},
      {"a crossing beats a near peak",
       {0, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
       {0.5, 0.5, 0.5, 0.01, 0.01, 0.01, 0.01, 0.01},
       {3}},
      {"of two near crossings the earlier", {0, 0, 0, 0, 0, 0, 0, 0}, {0.5, 0.5, 0.01, 0.5, 0.5, 0.5, 0.5, 0.5}, {2}},
      {"a peak too near the end", {0, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.9f}, {}, {}},
      {"prints of other lengths", {0, 0.1f, inf, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {}, {2}},
      {"one sample", {0}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> times, luma = c.luma;
    for (size_t k = 0; k < c.distances.size(); ++k) times.push_back(c.step * double(k));
    if (luma.empty()) luma.assign(c.distances.size(), 0.5);
    // The take ends one step after its last sample. Eight samples at 0.25 make 2 s, so indexes 2
    // and 6, at 0.5 and 1.5 s, are exactly half a second from the ends and are kept, while index 1
    // is too near.
    const double duration = c.step * double(c.distances.size());
    // With a step of 0.1 the peaks at indexes 5 and 7 are 0.2 s apart, and 0.9 wins over 0.6. In
    // the crossing case the brightness falls at index 3, which displaces the 0.9 peak at index 2.
    EXPECT_EQ(boundaries(times, c.distances, luma, duration), c.expected);
  }
  // The last sample: a peak there passes when the take runs on half a second.
  std::vector<double> times = {0, 0.25, 0.5, 0.75, 1.0};
  EXPECT_EQ(boundaries(times, {0, 0.1f, 0.1f, 0.1f, 0.9f}, std::vector<double>(5, 0.5), 1.5), (std::vector<size_t>{4}));
}

}  // namespace
}  // namespace korvessan::ShotDetector
