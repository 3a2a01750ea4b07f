#include "media/MediaFixtures.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/vision/PictureFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessan::ShotDetector {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::ffmpeg;

// The print's distances keep the meaning the checks' thresholds give them:
// an encoder's loss or a wobble of the camera is no change (under 0.05 and
// 0.12), a punch-in of 10 % is one (0.12 to 0.6), another scene is far (0.45 and more).
TEST(FeaturePrint, HoldsAFrameThroughEncodingAndShiftsButNotThroughAZoomOrAnotherScene) {
  korvessan::testing::TestFolder folder;
  auto make = [&](const std::string& name, std::vector<std::string> arguments) {
    const fs::path out = folder / name;
    arguments.push_back(out.string());
    ffmpeg(arguments);
    return out;
  };
  auto picture = [&](const fs::path& file) {
    return korvessan::testing::pictureOf(file, 640, 360, folder / "scratch.rgba");
  };
  const struct {
    std::string name;
    std::vector<std::string> source;  // 644 × 364, so a 640 × 360 crop can move 2 px
  } scenes[] = {
      {"portrait", {"-i", korvessan::testing::astronautFile().string(), "-vf", "scale=644:364"}},
      {"fractal", {"-f", "lavfi", "-i", "mandelbrot=size=644x364", "-frames:v", "1"}},
      {"pattern", {"-f", "lavfi", "-i", "testsrc2=size=644x364", "-frames:v", "1"}},
      {"bars", {"-f", "lavfi", "-i", "smptehdbars=size=644x364", "-frames:v", "1"}},
  };
  std::vector<Print> prints;
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const fs::path big = make(scene.name + "-big.png", scene.source);
    const fs::path frame = make(scene.name + ".png", {"-i", big.string(), "-vf", "crop=640:360:2:2"});
    const fs::path encoded = make(scene.name + ".jpg", {"-i", frame.string(), "-q:v", "4"});
    const fs::path shifted = make(scene.name + "-shifted.png", {"-i", big.string(), "-vf", "crop=640:360:0:2"});
    const fs::path zoomed =
        make(scene.name + "-zoomed.png", {"-i", frame.string(), "-vf", "crop=582:327,scale=640:360"});
    const std::vector<Print> four =
        featurePrints({picture(frame), picture(encoded), picture(shifted), picture(zoomed)});
    ASSERT_EQ(four.size(), 4u);
    const Print& print = four[0];
    // Both halves of unit length, weighted alike: the print itself is of unit length.
    double length = 0;
    for (float v : print) length += double(v) * v;
    EXPECT_NEAR(length, 1.0, 1e-4);
    EXPECT_EQ(print.size(), 1764u + 128u);
    EXPECT_EQ(distance(print, print), 0.f);
    EXPECT_LT(distance(print, four[1]), 0.05);
    EXPECT_LT(distance(print, four[2]), 0.12);
    EXPECT_GE(distance(print, four[3]), 0.12);
    EXPECT_LT(distance(print, four[3]), 0.6);
    prints.push_back(print);
  }
  for (size_t i = 0; i < prints.size(); ++i)
    for (size_t j = i + 1; j < prints.size(); ++j) {
      SCOPED_TRACE(scenes[i].name + " against " + scenes[j].name);
      EXPECT_GE(distance(prints[i], prints[j]), 0.45);
    }
}

TEST(FeaturePrint, DistanceRulesAndAnUnreadablePicture) {
  EXPECT_EQ(distance({}, {}), 0.f);
  EXPECT_EQ(distance({1, 2}, {1}), std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(distance({0, 3, 1}, {4, 0, 1}), 5.f);
  try {
    featurePrints({vision::Picture{}});
    FAIL() << "an empty picture got a print";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "feature_print_failed");
    EXPECT_EQ(e.message(), "The picture analysis couldn't read a frame.");
  }
  // A flat grey picture has no gradients; its print is still whole and finite.
  vision::Picture grey{8, 8, std::vector<unsigned char>(8 * 8 * 4, 128)};
  const Print flat = featurePrint(grey);
  ASSERT_EQ(flat.size(), 1764u + 128u);
  for (float v : flat) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(distance(flat, featurePrint(grey)), 0.f);
}

}  // namespace
}  // namespace korvessan::ShotDetector
