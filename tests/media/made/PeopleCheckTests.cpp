#include "media/MediaFixtures.hpp"
#include "media/made/PeopleCheck.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace korvessan::PeopleCheck {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers what it is told for each picture, told apart by width, and counts the pictures it saw.
class StandIn : public Detector {
public:
  std::map<int, Findings> answers;
  std::set<int> failing;
  std::vector<int> seen;
  Findings look(const Still& still) override {
    seen.push_back(still.width);
    if (failing.count(still.width)) throw std::runtime_error("cannot look");
    return answers[still.width];
  }
};

std::string pictureOfWidth(const korvessan::testing::TestFolder& folder, int width) {
  fs::path file = folder / ("w" + std::to_string(width) + ".png");
  korvessan::testing::ffmpeg(
      {"-f", "lavfi", "-i", "color=c=gray:size=" + std::to_string(width) + "x20", "-frames:v", "1", file.string()});
  return bytesOf(file);
}

TEST(PeopleCheck, RealDetectorsFindAFaceAndNoOneInATestPattern) {
  korvessan::testing::TestFolder folder;
  const std::string face = bytesOf(fs::path(KORVESSAN_SOURCE_DIR) / "tests/media/fixtures/astronaut.jpg");
  fs::path pattern = folder / "pattern.png";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", pattern.string()});
  EXPECT_TRUE(anyPerson({face}));
  EXPECT_FALSE(anyPerson({bytesOf(pattern)}));
  EXPECT_TRUE(anyPerson({"not a picture", bytesOf(pattern), face}));
  EXPECT_FALSE(anyPerson({}));
  EXPECT_FALSE(anyPerson({"not a picture", ""}));
}

TEST(PeopleCheck, OrderThresholdAndFailureRule) {
  korvessan::testing::TestFolder folder;
  const std::string a = pictureOfWidth(folder, 30), b = pictureOfWidth(folder, 40), c = pictureOfWidth(folder, 50);
  {
    StandIn detector;
    detector.answers[40] = Findings{0, {0.5}};
    EXPECT_FALSE(anyPerson({a, b}, detector));  // exactly 0.5 is not a person
    detector.answers[40] = Findings{0, {0.2, 0.9}};
    EXPECT_TRUE(anyPerson({a, b}, detector));
  }
  {
    StandIn detector;
    detector.answers[40] = Findings{1, {}};
    EXPECT_TRUE(anyPerson({a, b, c}, detector));
    EXPECT_EQ(detector.seen, (std::vector<int>{30, 40}));  // the third is never looked at
  }
  {
    StandIn detector;
    detector.failing.insert(30);
    detector.answers[40] = Findings{2, {0.9}};
    EXPECT_FALSE(anyPerson({a, b}, detector));  // a failing first picture ends the check
    EXPECT_EQ(detector.seen, (std::vector<int>{30}));
  }
}

}  // namespace
}  // namespace korvessan::PeopleCheck
