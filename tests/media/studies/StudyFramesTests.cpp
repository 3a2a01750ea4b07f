#include "media/MediaFixtures.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/studies/StudyFixtures.hpp"
#include "media/studies/VideoStudying.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
namespace VS = VideoStudying;

MediaAsset inspected(const fs::path& file) {
  return MediaInspector::inspect(file, std::nullopt);
}

fs::path plainVideo(const fs::path& file, double seconds, const std::string& colour = "gray") {
  ffmpeg({"-f", "lavfi", "-i", fmt::format("color=c={}:s=320x180:r=25:d={}", colour, seconds), "-pix_fmt", "yuv420p",
          file.string()});
  return file;
}

// One still picture for four seconds whose caption changes at 2 s.
fs::path captionOverStill(const fs::path& file) {
  ffmpeg({"-f", "lavfi", "-i", "smptehdbars=s=1280x720:r=25:d=4", "-vf",
          "format=yuv420p" + captionFilters({"the first caption here", "and then another one"}, 56), file.string()});
  return file;
}

vision::Picture plain(int w, int h, unsigned char grey) {
  return vision::Picture{w, h, std::vector<unsigned char>(size_t(w) * size_t(h) * 4, grey)};
}

TEST(StudyFrames, TheReferenceReadStepByStep) {
  TestFolder folder;
  const MediaAsset asset = inspected(madeReference(folder.path()));
  std::vector<double> told;
  const std::vector<VS::Look> looks = VS::looks(asset, [&](double f) { told.push_back(f); });
  ASSERT_EQ(looks.size(), 12u);
  EXPECT_EQ(looks.front().time, 0.5);
  EXPECT_EQ(looks.back().time, 11.5);
  EXPECT_EQ(told, (std::vector<double>{1}));  // one batch of 12

  const std::vector<VS::Lines> captions = VS::captionLines(looks, referenceWords());
  size_t shown = 0;
  for (const VS::Lines& c : captions) shown += !c.empty();
  EXPECT_GE(shown, 6u);
  const std::optional<vision::Box> area = VS::captionArea(captions);
  ASSERT_TRUE(area);
  EXPECT_LT(area->maxY(), 0.35);  // low in the frame

  const ShotDetector::Result detected = ShotDetector::detect(asset, area);
  const VS::Ranges shots = VS::pictureCuts(asset, detected.ranges);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NEAR(shots[1].first, 6.0, 0.1);
  EXPECT_EQ(shots.front().first, 0);
  EXPECT_NEAR(shots.back().second, 12, 0.05);

  const std::vector<VS::Middle> middles = VS::middles(asset, {3, 9});
  ASSERT_EQ(middles.size(), 2u);
  for (const VS::Middle& m : middles) {
    ASSERT_TRUE(m.tone);
    EXPECT_FALSE(m.face);
  }
  // The grid's frame is darker and bluer than the bars'.
  EXPECT_LT(middles[1].tone->warmth, middles[0].tone->warmth);
  const VideoStudy::OnScreenText onScreen = VS::onScreen(looks, captions);
  EXPECT_GE(onScreen.captions, 0.5);
  ASSERT_TRUE(onScreen.captionHeight);
  EXPECT_GT(*onScreen.captionHeight, 0.7);
}

TEST(StudyFrames, ACutWhereOnlyTheCaptionChangedIsDropped) {
  TestFolder folder;
  const fs::path file = captionOverStill(folder / "still.mp4");
  const MediaAsset asset = inspected(file);
  EXPECT_EQ(VS::pictureCuts(asset, {{0, 2}, {2, 4}}), (VS::Ranges{{0, 4}}));
  EXPECT_EQ(VS::pictureCuts(asset, {{0, 4}}), (VS::Ranges{{0, 4}}));
  EXPECT_TRUE(VS::pictureCuts(asset, {}).empty());

  // The file changed since it was inspected: its frames can't be read, and the cut stays.
  { std::ofstream(file, std::ios::app) << "more"; }
  EXPECT_EQ(VS::pictureCuts(asset, {{0, 2}, {2, 4}}), (VS::Ranges{{0, 2}, {2, 4}}));
}

TEST(StudyFrames, CutsAreCheckedTwelveAtATime) {
  TestFolder folder;
  const MediaAsset asset = inspected(plainVideo(folder / "grey.mp4", 26));
  VS::Ranges ranges;
  for (int i = 0; i < 26; ++i) ranges.push_back({double(i), double(i + 1)});
  std::vector<double> told;
  // No text in either frame: every cut stays, however alike the frames.
  EXPECT_EQ(VS::pictureCuts(asset, ranges, [&](double f) { told.push_back(f); }), ranges);
  EXPECT_EQ(told, (std::vector<double>{12.0 / 25, 24.0 / 25, 1}));

  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(VS::pictureCuts(asset, ranges, {}, stop.get_token()), KorvessanError);
}

TEST(StudyFrames, WhatCountsAsADifferentPicture) {
  EXPECT_TRUE(VS::differs(plain(320, 180, 5), plain(320, 180, 80)));  // dark against lit
  EXPECT_TRUE(VS::differs(plain(320, 180, 5), plain(320, 180, 6)));   // two dark ones, no text
  EXPECT_TRUE(VS::differs(plain(320, 180, 120), plain(320, 180, 120)));

  // A caption's box, grown by half its height, is painted grey in the copy.
  const vision::Picture big = plain(1024, 576, 200);
  const std::optional<vision::Picture> copy = VS::covered(big, {{"caption", {0.25, 0.25, 0.5, 0.1}}});
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->width, 512);
  ASSERT_EQ(copy->height, 288);
  const auto grey = [&](int x, int yUp) { return copy->rgba[(size_t(288 - 1 - yUp) * 512 + size_t(x)) * 4]; };
  EXPECT_EQ(grey(256, 86), 128);       // inside the box
  EXPECT_EQ(grey(256, 72 - 10), 128);  // below it, within the growth of 14.4 px
  EXPECT_EQ(grey(128 - 10, 86), 128);  // left of it, within the growth
  EXPECT_EQ(grey(256, 72 - 20), 200);  // past the growth
  EXPECT_EQ(grey(384 + 20, 86), 200);
  const std::optional<vision::Picture> small = VS::covered(plain(320, 180, 200), {});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 320);  // never enlarged
  EXPECT_FALSE(VS::covered(vision::Picture{}, {}));
}

TEST(StudyFrames, LooksAreTakenEverySecondAtTheHalf) {
  TestFolder folder;
  struct Case {
    std::string name;
    double seconds;
    std::vector<double> times;
  } cases[] = {
      {"three seconds", 3.0, {0.5, 1.5, 2.5}},
      {"one second", 1.0, {0.5}},
      {"under a second", 0.8, {0.4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaAsset asset = inspected(plainVideo(folder / (c.name + ".mp4"), c.seconds));
    std::vector<double> times;
    for (const VS::Look& look : VS::looks(asset)) times.push_back(look.time);
    ASSERT_EQ(times.size(), c.times.size());
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.times[i], 0.02);
  }
  std::vector<double> told;
  const MediaAsset thirty = inspected(plainVideo(folder / "thirty.mp4", 30));
  EXPECT_EQ(VS::looks(thirty, [&](double f) { told.push_back(f); }).size(), 30u);
  EXPECT_EQ(told, (std::vector<double>{12.0 / 30, 24.0 / 30, 1}));

  const MediaAsset sound = inspected(fixture("sound.wav"));
  EXPECT_TRUE(VS::looks(sound).empty());
  EXPECT_EQ(VS::middles(sound, {0.2, 0.5}), std::vector<VS::Middle>(2));
  EXPECT_TRUE(VS::middles(thirty, {}).empty());
  const MediaAsset still = inspected(fixture("still.png"));
  EXPECT_TRUE(VS::looks(still).empty());
}

TEST(StudyFrames, AMiddleFrameCarriesItsToneAndShortText) {
  TestFolder folder;
  const MediaAsset asset = inspected(captionOverStill(folder / "still.mp4"));
  const std::vector<VS::Middle> middles = VS::middles(asset, {1, 3});
  ASSERT_EQ(middles.size(), 2u);
  ASSERT_TRUE(middles[0].text && middles[1].text);
  EXPECT_NE(middles[0].text->find("first caption"), std::string::npos) << *middles[0].text;
  EXPECT_NE(middles[1].text->find("another one"), std::string::npos) << *middles[1].text;
  ASSERT_TRUE(middles[0].tone);
  EXPECT_GT(middles[0].tone->saturation, 0.2);
}

}  // namespace
}  // namespace korvessan
