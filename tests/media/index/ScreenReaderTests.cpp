#include "media/MediaFixtures.hpp"
#include "media/index/ScreenReader.hpp"
#include "media/studies/VideoStudying.hpp"
#include "media/threads/VisionWork.hpp"
#include "media/vision/PictureFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::ScreenReader {
namespace {

TEST(ScreenReaderClean, CasesOfNoiseTheMisreadAIAndTooLittleText) {
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"--  Al   says hi  **", "AI says hi"},
      {"Al's talk.", "AI's talk."},
      {"*Al,* said so", "*AI,* said so"},
      {"Als rule", "AIs rule"},
      {"Alex and AL", "Alex and AL"},
      {"a - b", std::nullopt},
      {"ab - c", "ab - c"},
      {"...  !!  ", std::nullopt},
      {" \t\n ", std::nullopt},
      {"", std::nullopt},
      {"\u00a0Save\u2003changes\n", "Save changes"},  // Unicode spaces split words too
      {"— 12 —", std::nullopt},                       // two digits only
      {"— 123 —", "123"},
      {"Größe ändern", "Größe ändern"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(clean(c.in), c.out);
  }
}

TEST(VideoStudyingText, ReadsTheConfidentLinesOfAFrameCleaned) {
  korvessan::testing::TestFolder folder;
  const std::filesystem::path frame = folder / "title.png";
  const std::string font = "fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontcolor=black:";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=white:size=960x540", "-vf",
                              "drawtext=" + font + "fontsize=56:text='-- Launch day':x=80:y=100,drawtext=" + font +
                                  "fontsize=36:text='Three weeks of work':x=80:y=360",
                              "-frames:v", "1", frame.string()});
  const vision::Picture picture = korvessan::testing::pictureOf(frame, 960, 540, folder / "scratch.rgba");
  const std::vector<Read> reads = visionThreads().perform([&] { return VideoStudying::text(picture); });
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].text, "Launch day");
  EXPECT_EQ(reads[1].text, "Three weeks of work");
  EXPECT_GT(reads[0].rect.y, 0.7);  // the origin is the bottom left
  EXPECT_LT(reads[1].rect.y, 0.4);
}

}  // namespace
}  // namespace korvessan::ScreenReader
