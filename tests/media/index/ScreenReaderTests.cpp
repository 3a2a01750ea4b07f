/*
 * Checks how text on screen is recognised, cleaned, ordered and grouped into timed items. Some
 * tests render words with ffmpeg and run the recogniser on them, so the words, positions and times
 * are known beforehand; one passes its own recogniser to count calls and set confidences, and the
 * rules are also tested on plain values. For a take, a shot's samples become lines and the lines
 * become items with a start and an end. Rendering needs ffmpeg's drawtext and the fonts at the
 * paths named below.
 */
#include "media/MediaFixtures.hpp"
#include "media/index/ScreenReader.hpp"
#include "media/studies/VideoStudying.hpp"
#include "media/threads/VisionWork.hpp"
#include "media/vision/PictureFiles.hpp"
#include "support/TestFolder.hpp"

#include "media/inspect/MediaInspector.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace korvessan::ScreenReader {
namespace {

// The cases fix several rules. Marks standing alone at either end go, while one between words
// stays. "Al" turns into "AI" as a word, also before "'s", a comma or a plural "s", but "Alex" and
// "AL" are left. Fewer than three letters or digits give nothing: "a - b" has two, "ab - c" three.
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

// Goes through the real recogniser, so the dashes drawn before "Launch day" show that the lines
// come back cleaned.
TEST(VideoStudyingText, ReadsTheConfidentLinesOfAFrameCleaned) {
  korvessan::testing::TestFolder folder;
  const std::filesystem::path frame = folder / "title.png";
  const std::string font = "fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontcolor=black:";
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=white:size=960x540", "-vf",
                              "drawtext=" + font + "fontsize=56:text='-- Launch day':x=80:y=100,drawtext=" + font +
                                  "fontsize=36:text='Three weeks of work':x=80:y=360",
                              "-frames:v", "1", frame.string()});
  const vision::Picture picture = korvessan::testing::pictureOf(frame, 960, 540, folder / "scratch.rgba");
  // The reading runs on the vision threads, and perform hands its result back to the test.
  const std::vector<Read> reads = visionThreads().perform([&] { return VideoStudying::text(picture); });
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].text, "Launch day");
  EXPECT_EQ(reads[1].text, "Three weeks of work");
  // The first line is drawn 100 pixels below the top of 540. Measured from the top that would be
  // about 0.19, and the second line's 360 about 0.67, so both checks would fail if the origin were
  // at the top.
  EXPECT_GT(reads[0].rect.y, 0.7);  // the origin is the bottom left
  EXPECT_LT(reads[1].rect.y, 0.4);
}

namespace fs = std::filesystem;

// Ends in a colon so that callers can append further drawtext options directly.
const std::string inter = "fontfile=/usr/share/fonts/opentype/inter/Inter-Regular.otf:fontcolor=white:fontsize=40:";

// A take of `seconds` at 5 frames a second, 960 × 540, with timed text.
MediaAsset titled(const fs::path& folder, const std::string& name, double seconds, const std::string& drawing) {
  const fs::path file = folder / (name + ".mp4");
  // The frame rate is low to keep the takes small: 12 seconds are only 60 frames.
  korvessan::testing::ffmpeg({"-f", "lavfi", "-i",
                              "color=c=0x202830:size=960x540:rate=5:duration=" + std::to_string(seconds), "-vf",
                              drawing, "-c:v", "libx264", "-pix_fmt", "yuv420p", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  // Set after inspecting, so that the id is predictable and can be compared with the one an item
  // carries.
  take.id = "take-" + name;
  take.name = name;
  return take;
}

// The single quotes keep commas, as in "Maria Lopez, Harbour" or "lt(t,6)", from being read as the
// end of the filter. Words with a quote of their own would break the expression. Here y counts
// pixels from the top, unlike the rects of a reading, and an empty `when` shows the text
// throughout.
std::string text(const std::string& words, int y, const std::string& when = "") {
  return "drawtext=" + inter + "text='" + words + "':x=60:y=" + std::to_string(y) +
         (when.empty() ? "" : ":enable='" + when + "'");
}

Shot shotOf(const MediaAsset& take, double start, double end) {
  return Shot{"shot-1", take.id, 1, start, end, {}, std::nullopt, std::nullopt};
}

// At the middle, 6 s, gte(t,6) already shows the second subtitle, so 5 + 8 = 13 words stand there,
// and the shot is split by time. The next test has 11 at its middle and gets one item.
TEST(ScreenReaderRead, ALowerThirdStandsWhileTwoSubtitlesChange) {
  korvessan::testing::TestFolder folder;
  const std::string lower = "Maria Lopez, Harbour Works engineer";
  const std::string a = "The boats came in before the rain";
  const std::string b = "Nobody on the pier spoke about the storm";
  const MediaAsset take = titled(folder.path(), "subtitles", 12,
                                 text(lower, 80) + "," + text(a, 420, "lt(t,6)") + "," + text(b, 420, "gte(t,6)"));
  const std::vector<ScreenText> items = read(take, {shotOf(take, 0, 12)});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].lines, std::vector<std::string>{lower});
  EXPECT_EQ(items[0].start, 0);
  EXPECT_EQ(items[0].end, 12);
  EXPECT_EQ(items[1].lines, std::vector<std::string>{a});
  EXPECT_EQ(items[1].start, 0);
  // The first subtitle ends where the second starts, at exactly 6, while the standing line is one
  // item over all 12 seconds instead of being cut at the change.
  EXPECT_EQ(items[1].end, 6);
  EXPECT_EQ(items[2].lines, std::vector<std::string>{b});
  EXPECT_EQ(items[2].start, 6);
  EXPECT_EQ(items[2].end, 12);
  EXPECT_EQ(items[2].assetID, take.id);
  EXPECT_EQ(items[2].shotID, "shot-1");
}

TEST(ScreenReaderRead, ElevenWordsAtTheMiddleAreOneItemAsRead) {
  korvessan::testing::TestFolder folder;
  const MediaAsset take =
      titled(folder.path(), "eleven", 12,
             text("Harbour Works open day", 80) + "," + text("Bring a friend and a coat", 420, "lt(t,6)") + "," +
                 text("Doors open at noon for all guests", 420, "gte(t,6)"));
  const std::vector<ScreenText> items = read(take, {shotOf(take, 0, 12)});
  // One item for the whole shot, made from its middle: the line shown only before 6 s appears
  // nowhere in it.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].start, 0);
  EXPECT_EQ(items[0].end, 12);
  EXPECT_EQ(items[0].lines, lines(take, {6}, false).front());
  // Both lines are drawn at the same size, so the comparison sorts them and leaves their order to
  // the rules test below.
  std::vector<std::string> sorted = items[0].lines;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"Doors open at noon for all guests", "Harbour Works open day"}));
  // No text at the middle: no item at all; no shots, or no picture: nothing read.
  const MediaAsset blank = titled(folder.path(), "blank", 4, text("Only at the start", 300, "lt(t,1)"));
  // The shot's middle is at 2 s, a second after the text has gone.
  EXPECT_TRUE(read(blank, {shotOf(blank, 0, 4)}).empty());
  EXPECT_TRUE(read(blank, {}).empty());
}

TEST(ScreenReaderRead, AStandInRecogniserIsHeldToTheConfidenceAndToFourAtOnce) {
  korvessan::testing::TestFolder folder;
  // The number changes and the text moves 20 pixels with each frame, so no two samples show the
  // same picture and each one needs a reading.
  const MediaAsset take = titled(folder.path(), "moving", 6, "drawtext=" + inter + "text='%{n}':x=100+20*n:y=300");
  std::atomic<int> inFlight{0}, most{0}, calls{0};
  const Recognition standIn = [&](const vision::Picture&) {
    const int now = ++inFlight;
    int seen = most.load();
    // Raises the maximum without a lock. A failed exchange loads the current value into `seen`, so
    // the loop ends once another thread has stored a number as high as this one.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    ++calls;
    // Holding each call for 30 ms makes the calls overlap; instant ones could hide that more than
    // four were let in.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    --inFlight;
    // The confidences lie on either side of the limit: 0.79 is dropped and exactly 0.8 is kept.
    return std::vector<vision::TextLine>{{"Dropped line", 0.79, {0.1, 0.8, 0.5, 0.05}, {}},
                                         {"Kept line", 0.8, {0.1, 0.5, 0.5, 0.05}, {}}};
  };
  std::vector<double> times;
  // Frames last 0.2 s, so 0.1, 0.3 and so on fall in the middle of frames 0 to 23, away from the
  // edges where rounding could pick a neighbour.
  for (int k = 0; k < 24; ++k) times.push_back(0.1 + 0.2 * k);
  const auto got = lines(take, times, false, {}, standIn);
  ASSERT_EQ(got.size(), times.size());
  for (const auto& l : got) EXPECT_EQ(l, std::vector<std::string>{"Kept line"});
  // One call for each time, in contrast to the still picture below.
  EXPECT_EQ(calls.load(), 24);
  EXPECT_LE(most.load(), 4);
  EXPECT_GE(most.load(), 1);
  // Unchanged frames are not read again: a still picture is read once.
  calls = 0;
  const MediaAsset still = titled(folder.path(), "still", 6, text("Same words all along", 300));
  const auto same = lines(still, {1, 2, 3, 4, 5}, true, {}, standIn);
  EXPECT_EQ(calls.load(), 1);
  // The last time wasn't read itself, yet it carries the lines of the one reading.
  EXPECT_EQ(same.back(), std::vector<std::string>{"Kept line"});
  // A failing recogniser fails the whole call.
  const Recognition failing = [](const vision::Picture&) -> std::vector<vision::TextLine> {
    throw vision::analysisFailed("the text recogniser failed");
  };
  EXPECT_THROW(lines(take, times, false, {}, failing), KorvessanError);
}

TEST(ScreenReaderRules, OrderStretchesAndJaccard) {
  auto r = [](const char* t, double x, double y, double h) { return Read{t, {x, y, 0.3, h}}; };
  const struct {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::string> expected;
  } cases[] = {
      {"one row, left to right", {r("right", 0.6, 0.5, 0.04), r("left", 0.1, 0.505, 0.04)}, {"left", "right"}},
      {"larger text first",
       {r("caption", 0.1, 0.8, 30.0 / 720), r("TITLE", 0.1, 0.3, 60.0 / 720)},
       {"TITLE", "caption"}},
      {"equal sizes in reading order", {r("lower", 0.1, 0.2, 0.04), r("upper", 0.1, 0.7, 0.04)}, {"upper", "lower"}},
      {"repeats stay", {r("same", 0.1, 0.2, 0.04), r("same", 0.1, 0.7, 0.04)}, {"same", "same"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first case 0.5 and 0.505 are 3.6 pixels apart, near enough for one row, so x decides.
    // The title stands lower than the caption but is twice as high, and size goes before position.
    EXPECT_EQ(ordered(c.reads, 720), c.expected);
  }
  // Two empty sets count as equal; the plain quotient would be 0 / 0.
  EXPECT_EQ(jaccard({}, {}), 1.0);
  EXPECT_DOUBLE_EQ(jaccard({"a", "b"}, {"b", "c"}), 1.0 / 3);
  EXPECT_EQ(key("Hello, World!"), "helloworld");

  const Shot shot{"s", "a", 1, 0, 4, {}, std::nullopt, std::nullopt};
  // The samples come out of time order and differ in case and punctuation. Their keys share one of
  // two, a Jaccard of 0.5, and they still form one item, which keeps both lines of the sample at 1
  // s and runs to the shot's end.
  const std::vector<ScreenText> two = stretches({{3, {"hello world"}}, {1, {"Hello, World!", "Second"}}}, shot);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].lines, (std::vector<std::string>{"Hello, World!", "Second"}));
  EXPECT_EQ(two[0].end, 4);
  // A sample of standing text only breaks a stretch: the subtitle before and after it is two items.
  const Shot longShot{"s", "a", 1, 0, 10, {}, std::nullopt, std::nullopt};
  // A stretch reaches halfway to the neighbouring samples. The subtitle seen at 1 s but not at 3 s
  // ends at 2, and the one seen at 5 s runs from 4 to 6; the line in all five samples stays one
  // item.
  const std::vector<ScreenText> broken = stretches(
      {{1, {"Lower", "Sub"}}, {3, {"Lower"}}, {5, {"Lower", "Sub"}}, {7, {"Lower"}}, {9, {"Lower"}}}, longShot);
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_EQ(broken[0].lines, std::vector<std::string>{"Lower"});
  EXPECT_EQ(broken[1].end, 2);
  EXPECT_EQ(broken[2].start, 4);
  EXPECT_EQ(broken[2].end, 6);
  EXPECT_TRUE(stretches({}, shot).empty());
}

}  // namespace
}  // namespace korvessan::ScreenReader
