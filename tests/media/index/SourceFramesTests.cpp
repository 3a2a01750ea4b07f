#include "media/MediaFixtures.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

namespace korvessan::SourceFrames {
namespace {

namespace fs = std::filesystem;

double meanGrey(const vision::Picture& p) {
  double sum = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i + 1];
  return sum / (p.rgba.size() / 4);
}

// Two seconds at 10 frames a second, frame n at grey level 10 n.
struct Steps {
  korvessan::testing::TestFolder folder;
  MediaAsset take;
  Steps() {
    const fs::path file = folder / "steps.mov";
    korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=320x180:rate=10:duration=2", "-vf",
                                "geq=lum='10*N':cb=128:cr=128", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "10",
                                file.string()});
    take = MediaInspector::inspect(file, std::nullopt);
    take.name = "steps";
  }
};

TEST(SourceFrames, ExactFramesInTheAskedOrderClampedIntoTheTakeAndScaledToFit) {
  Steps steps;
  const struct {
    double time;
    int frame;
  } cases[] = {{0.05, 0}, {0.55, 5}, {-1, 0}, {99, 19}, {1.0, 10}, {0.55, 5}, {NAN, 0}, {1.999, 19}};
  std::vector<double> times;
  for (const auto& c : cases) times.push_back(c.time);
  const std::vector<vision::Picture> pictures = images(steps.take, times, 160, 0.125);
  ASSERT_EQ(pictures.size(), times.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(times[i]);
    EXPECT_EQ(pictures[i].width, 160);
    EXPECT_EQ(pictures[i].height, 90);
    // Video levels: grey 16 is black.
    EXPECT_NEAR(meanGrey(pictures[i]), std::max(0.0, (10 * cases[i].frame - 16) * 255.0 / 219), 4);
  }
  EXPECT_TRUE(images(steps.take, {}, 160, 0).empty());
  const vision::Picture whole = image(steps.take, 1.25, 1000);
  EXPECT_EQ(whole.width, 320);
  EXPECT_EQ(whole.height, 180);
}

TEST(SourceFrames, PicturesComeUpright) {
  MediaAsset take = MediaInspector::inspect(korvessan::testing::fixture("rotated.mov"), std::nullopt);
  const vision::Picture picture = image(take, 0.5, 64);
  // Stored 128 × 72 with a quarter turn: shown standing.
  EXPECT_EQ(picture.width, 36);
  EXPECT_EQ(picture.height, 64);
}

TEST(SourceFrames, AChangedFileACancelAndAnUnreadableFrameAreRefused) {
  Steps steps;
  std::stop_source stop;
  stop.request_stop();
  try {
    images(steps.take, {0.5}, 160, 0, stop.get_token());
    FAIL() << "a cancelled read answered";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  MediaAsset changed = steps.take;
  changed.fileSize += 1;
  try {
    image(changed, 0.5, 160);
    FAIL() << "a changed file was read";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "source_changed");
  }
  // A file spoilt in place, its size and time as recorded: the read fails and names the take.
  {
    std::error_code ignored;
    const fs::path file = steps.take.path;
    const auto time = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << std::string(size, 'x');
    }
    fs::last_write_time(file, time);
    try {
      image(steps.take, 0.5, 160);
      FAIL() << "a spoilt file gave a frame";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "frame_unreadable");
      EXPECT_EQ(e.message().rfind("Couldn't read a frame of steps: ", 0), 0u) << e.message();
    }
  }
}

TEST(SourceFrames, ScalingKeepsTheShapeAndLeavesSmallPicturesAlone) {
  const struct {
    int w, h, max, outW, outH;
  } cases[] = {{1920, 1080, 320, 320, 180}, {300, 200, 320, 300, 200}, {4000, 1, 320, 320, 1}, {1, 4000, 320, 1, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    vision::Picture p{c.w, c.h, std::vector<unsigned char>(size_t(c.w) * c.h * 4, 200)};
    const vision::Picture s = scaled(p, c.max);
    EXPECT_EQ(s.width, c.outW);
    EXPECT_EQ(s.height, c.outH);
    EXPECT_EQ(s.rgba.size(), size_t(c.outW) * c.outH * 4);
    EXPECT_EQ(s.rgba[0], 200);
  }
}

}  // namespace
}  // namespace korvessan::SourceFrames
