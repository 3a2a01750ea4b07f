// Screen activity of real recordings that ffmpeg makes, its pieces in the
// cache folder, and finding a text on a frame.

#include "media/checks/ScreenActivity.hpp"

#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/checks/LayoutAnalysis.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace ScreenActivity;

std::vector<uint8_t> flatFrame(int w, int h, uint8_t level = 100) {
  return std::vector<uint8_t>(static_cast<size_t>(w) * h, level);
}

TEST(ScreenActivityCompare, ChangedPixelsAndTheirBox) {
  const int W = 480, H = 270;
  const auto base = flatFrame(W, H);
  auto changed = [&](std::vector<std::pair<int, int>> at, uint8_t level) {
    auto out = base;
    for (auto [x, y] : at) out[static_cast<size_t>(y) * W + x] = level;
    return out;
  };
  const ActivitySample none{2.5, 0, 0.5, 0.5, 0, 0, 0, 0};
  EXPECT_EQ(compare(base, base, W, H, 2.5), none);
  EXPECT_EQ(compare(base, changed({{1, 1}, {2, 2}, {3, 3}}, 200), W, H, 2.5), none);
  EXPECT_NE(compare(base, changed({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 200), W, H, 2.5), none);
  // 22 grey levels is no change, 23 is, whichever frame is brighter.
  const std::vector<std::pair<int, int>> four = {{10, 10}, {11, 10}, {12, 10}, {13, 10}};
  EXPECT_EQ(compare(base, changed(four, 122), W, H, 1), (ActivitySample{1, 0, 0.5, 0.5, 0, 0, 0, 0}));
  EXPECT_NE(compare(base, changed(four, 123), W, H, 1).w, 0);
  EXPECT_NE(compare(changed(four, 77), base, W, H, 1).w, 0);
  EXPECT_EQ(compare(changed(four, 78), base, W, H, 1).w, 0);
  // A column of changes: its place and one pixel's width, to four places.
  std::vector<std::pair<int, int>> column;
  for (int y = 0; y < H; ++y) column.push_back({300, y});
  ActivitySample line = compare(base, changed(column, 0), W, H, 3);
  EXPECT_EQ(line, (ActivitySample{3, 0.0021, 0.626, 0.4981, 0.625, 0.0481, 0.0021, 0.9037}));
  // Pictures of another size than said are no change.
  EXPECT_EQ(compare(base, flatFrame(W, H - 1), W, H, 2.5), none);
}

TEST(ScreenActivityCompare, GreyFramesAre480Wide) {
  vision::Picture portrait{270, 480, std::vector<unsigned char>(270 * 480 * 4, 255)};
  GreyFrame g = greyFrame(portrait, 1);
  EXPECT_EQ(g.w, 480);
  EXPECT_EQ(g.h, 853);
  EXPECT_EQ(g.pixels.size(), 480u * 853);
  EXPECT_EQ(g.pixels[12345], 255);
  vision::Picture strip{480, 2, std::vector<unsigned char>(480 * 2 * 4, 0)};
  EXPECT_EQ(greyFrame(strip, 1).h, 2);
}

std::filesystem::path recording(const std::filesystem::path& folder, const std::string& name, int seconds) {
  auto file = folder / name;
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=320x180:r=10:d=" + std::to_string(seconds), "-c:v", "libx264",
                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  return file;
}

std::vector<double> times(const std::vector<ActivitySample>& samples) {
  std::vector<double> out;
  for (const auto& s : samples) out.push_back(s.t);
  return out;
}

std::vector<double> every(double from, double to) {
  std::vector<double> out;
  for (double t = from; t <= to + 1e-9; t += 0.25) out.push_back(std::round(t * 1000) / 1000);
  return out;
}

TEST(ScreenActivityMeasure, PiecesOfTenSecondsKeptWhenWhole) {
  testing::TestFolder folder;
  MediaAsset take = MediaInspector::inspect(recording(folder.path(), "rec.mp4", 30), std::nullopt);
  auto got = ScreenActivity::measure(take, 12, 25, folder.path());
  EXPECT_EQ(times(got), every(11.5, 25.5));
  for (const auto& s : got) EXPECT_GT(s.amount, 0) << s.t;
  EXPECT_TRUE(std::filesystem::exists(LayoutAnalysis::cache(take, "activity-1", folder.path())));
  EXPECT_TRUE(std::filesystem::exists(LayoutAnalysis::cache(take, "activity-2", folder.path())));
  EXPECT_FALSE(std::filesystem::exists(LayoutAnalysis::cache(take, "activity-0", folder.path())));
  // Piece 0 has no lead-in frame; a full later piece holds 40 samples.
  EXPECT_EQ(times(piece(take, 0, folder.path())), every(0.25, 9.75));
  EXPECT_EQ(piece(take, 1, folder.path()).size(), 40u);

  // Served from the pieces, the measure needs no file at all.
  std::filesystem::rename(take.path, folder / "moved.mp4");
  EXPECT_EQ(ScreenActivity::measure(take, 12, 25, folder.path()), got);
  // Empty asks touch nothing.
  EXPECT_TRUE(ScreenActivity::measure(take, 5, 5, folder.path()).empty());
  EXPECT_TRUE(ScreenActivity::measure(take, 6, 5, folder.path()).empty());
  MediaAsset still = take;
  still.isImage = true;
  EXPECT_TRUE(ScreenActivity::measure(still, 0, 5, folder.path()).empty());
  // A piece not kept yet needs the file.
  EXPECT_THROW(ScreenActivity::measure(take, 0, 5, folder / "fresh"), KorvessanError);
}

TEST(ScreenActivityMeasure, TheLastPieceAndAMissingFrame) {
  testing::TestFolder folder;
  MediaAsset take = MediaInspector::inspect(recording(folder.path(), "rec.mp4", 25), std::nullopt);
  // 20–40 s of a 25 s take: piece 2 only, to 24.75 s.
  EXPECT_EQ(times(ScreenActivity::measure(take, 20, 40, folder.path())), every(20, 24.75));
  EXPECT_TRUE(piece(take, 3, folder.path()).empty());
  EXPECT_FALSE(std::filesystem::exists(LayoutAnalysis::cache(take, "activity-3", folder.path())));

  // Said to be 25.6 s long, the take has no frames at 25.25 and 25.5 s: the
  // samples it has are answered and the piece isn't kept.
  MediaAsset longer = take;
  longer.duration = MediaTime::fromSeconds(25.6);
  auto other = folder / "other";
  auto got = ScreenActivity::measure(longer, 20, 26, other);
  EXPECT_EQ(times(got).back(), 25);
  EXPECT_EQ(got.size(), 21u);
  EXPECT_FALSE(std::filesystem::exists(LayoutAnalysis::cache(longer, "activity-2", other)));
}

// Reads the lines it is given.
struct GivenLines : vision::TextRecognizer {
  std::vector<vision::TextLine> lines;
  std::vector<vision::TextLine> read(const vision::Picture&) override { return lines; }
};

vision::TextLine textLine(const std::string& text, vision::Box box, bool symbols = false) {
  vision::TextLine out{text, 0.9, box, {}};
  if (symbols) {
    double x = box.x;
    const double w = box.width / static_cast<double>(text.size());
    for (char c : text) {
      if (c != ' ') out.symbols.push_back({std::string(1, c), {x, box.y, w, box.height}});
      x += w;
    }
  }
  return out;
}

TEST(ScreenActivityFind, TheShortestLineThatHoldsTheText) {
  vision::Picture picture{64, 36, std::vector<unsigned char>(64 * 36 * 4)};
  using Box4 = std::optional<std::array<double, 4>>;
  struct Case {
    std::string name, text;
    std::vector<vision::TextLine> lines;
    Box4 want;
  };
  const std::vector<Case> cases = {
      {"trimmed and any case",
       " Save \n",
       {textLine("SAVE CHANGES", {0.1, 0.8, 0.2, 0.05})},
       Box4{{0.1, 0.15, 0.2, 0.05}}},
      {"shortest of 17, 7 and 4",
       "save",
       {textLine("Save all changes.", {0.1, 0.1, 0.5, 0.05}), textLine("Save as", {0.1, 0.3, 0.3, 0.05}),
        textLine("Save", {0.5, 0.5, 0.1, 0.05})},
       Box4{{0.5, 0.45, 0.1, 0.05}}},
      {"equal lengths: the first",
       "save",
       {textLine("Save", {0.1, 0.1, 0.1, 0.05}), textLine("save", {0.5, 0.5, 0.1, 0.05})},
       Box4{{0.1, 0.85, 0.1, 0.05}}},
      {"characters: ICU graphemes, not bytes",
       "save",
       {textLine("Save é", {0.1, 0.1, 0.3, 0.05}), textLine("Save a", {0.5, 0.5, 0.35, 0.05})},
       Box4{{0.1, 0.85, 0.3, 0.05}}},
      {"the matched characters' box",
       "changes",
       {textLine("SAVE CHANGES", {0.1, 0.8, 0.24, 0.05}, true)},
       Box4{{0.2, 0.15, 0.14, 0.05}}},
      {"nothing matches", "cancel", {textLine("SAVE CHANGES", {0.1, 0.8, 0.2, 0.05})}, std::nullopt},
      {"an empty text", " \n", {textLine("SAVE CHANGES", {0.1, 0.8, 0.2, 0.05})}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GivenLines recognizer;
    recognizer.lines = c.lines;
    Box4 got = find(c.text, picture, recognizer);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR((*got)[i], (*c.want)[i], 1e-12) << i;
    }
  }
}

// A frame that can't be read holds no words: the answer is none, and the
// recogniser is never asked.
TEST(ScreenActivityFind, AFrameThatCantBeReadGivesNone) {
  testing::TestFolder folder;
  // A take said to have picture whose file holds sound only.
  MediaAsset take = MediaInspector::inspect(testing::fixture("sound.wav"), std::nullopt);
  take.name = "Voice.wav";
  take.video = {VideoStream(0, 1920, 1080, 30)};
  GivenLines recognizer;
  recognizer.lines = {textLine("Save", {0.1, 0.1, 0.1, 0.05})};
  EXPECT_EQ(find("save", take, 0.5, &recognizer), std::nullopt);
}

TEST(ScreenActivityFind, ReadsSettingsOnARecording) {
  testing::TestFolder folder;
  auto file = folder / "settings.mp4";
  testing::ffmpeg({"-f", "lavfi", "-i", "color=c=white:s=1280x720:r=10:d=2", "-vf",
                   "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='Open Settings':"
                   "fontsize=64:fontcolor=black:x=320:y=400",
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  auto box = find("settings", take, 1.0);
  ASSERT_TRUE(box);
  // "Settings" alone, not the whole line: it starts right of "Open ".
  EXPECT_GT((*box)[0], 0.4);
  EXPECT_LT((*box)[0], 0.56);
  EXPECT_NEAR((*box)[1], 400.0 / 720, 0.03);
  EXPECT_GT((*box)[2], 0.15);
  EXPECT_LT((*box)[2], 0.3);
  EXPECT_EQ(find("cancel", take, 1.0), std::nullopt);
}

}  // namespace
}  // namespace korvessan
