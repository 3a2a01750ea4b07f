/*
 * Holds the checks on a graphic's text to exact results, with hand-built measurements in place of
 * a drawn page. The case table turns each text into a one-text inspection, runs
 * GraphicChecks::problems and compares the whole list as "code: message" strings, so wording and
 * order are pinned as well as the limits. Smaller tests cover the contrast limit, number
 * formatting under another locale, word lengths and the merging of repeats. The last one writes
 * real PNG stills to a temporary folder and reads single pixels back.
 */
#include "media/graphics/GraphicChecks.hpp"

#include "support/CommaLocale.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include "media/image/Vips.hpp"

namespace fs = std::filesystem;
using namespace korvessan;
using korvessan::testing::TestFolder;

namespace {

// A text that passes unless a case changes it: opaque white, 40 px by default, belonging to the
// word "title". Backing is left unset, and without one no contrast is judged, so a case that wants
// a ratio has to set it.
GraphicText text(std::string t, double x, double y, double w, double h, double size = 40) {
  GraphicText g;
  g.text = std::move(t);
  g.word = "title";
  g.x = x;
  g.y = y;
  g.width = w;
  g.height = h;
  g.fontSize = size;
  g.color = {255, 255, 255, 1};
  return g;
}

// Flattens the problems to strings in the order they were found, so one EXPECT_EQ covers code,
// message, count and order. The at and word fields are not in the string and need their own
// checks.
std::vector<std::string> codes(const std::vector<GraphicProblem>& problems) {
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(p.code + ": " + p.message);
  return out;
}

// One flat colour, three bytes a pixel with no padding between rows, so it holds exactly w * h * 3
// bytes and no alpha.
PixelImage plain(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  PixelImage p;
  p.width = w;
  p.height = h;
  p.bands = 3;
  for (int i = 0; i < w * h; ++i) p.pixels.insert(p.pixels.end(), {r, g, b});
  return p;
}

}  // namespace

TEST(GraphicChecks, EachTextIsJudgedAsTheStillShowsIt) {
  // One character over what a message quotes whole. 40 characters stay as they are; 41 become the
  // first 39 and an ellipsis, which is 40 again.
  const std::string name41(41, 'a');
  struct Case {
    std::string name;
    GraphicText text;
    double height = 1080;
    std::optional<PixelImage> picture;
    std::vector<std::string> expected;
  };
  // Takes the text by value, so a change made for one case never reaches ok or the cases after it.
  auto with = [](GraphicText t, auto change) {
    change(t);
    return t;
  };
  const GraphicText ok = text("Summer sale", 200, 200, 400, 60);
  // Title safe at 1920x1080 runs from 96 to 1824 across and from 54 to 1026 down. The edge case
  // reaches half a pixel past it on each side and passes; the next starts at 94.4, 1.6 px out, and
  // fails. Text sizes are scaled to 1080 lines first: 18 px at 720 is 18 * 1080 / 720 = 27, over
  // the 24 needed, and 0.03 px at a height of 0.5 is 64.8.
  std::vector<Case> cases = {
      {"fits", ok, 1080, std::nullopt, {}},
      {"overflows its box",
       with(ok, [](auto& t) { t.overflow = "box"; }),
       1080,
       std::nullopt,
       {"overflow: “Summer sale” doesn’t fit its box (at 25%)."}},
      {"runs off the picture",
       with(ok, [](auto& t) { t.overflow = "picture"; }),
       1080,
       std::nullopt,
       {"overflow: “Summer sale” runs off the picture (at 25%)."}},
      {"another overflow value", with(ok, [](auto& t) { t.overflow = "clip"; }), 1080, std::nullopt, {}},
      {"40 characters quoted whole",
       with(ok,
            [](auto& t) {
              t.text = std::string(40, 'b');
              t.overflow = "box";
            }),
       1080,
       std::nullopt,
       {"overflow: “" + std::string(40, 'b') + "” doesn’t fit its box (at 25%)."}},
      {"41 characters cut",
       with(ok,
            [&](auto& t) {
              t.text = name41;
              t.overflow = "box";
            }),
       1080,
       std::nullopt,
       {"overflow: “" + std::string(39, 'a') + "…” doesn’t fit its box (at 25%)."}},
      {"on the title-safe edge", text("Edge", 95.5, 53.5, 1920 * 0.9 + 1, 1080 * 0.9 + 1), 1080, std::nullopt, {}},
      {"a pixel past it",
       text("Edge", 94.4, 100, 100, 60),
       1080,
       std::nullopt,
       {"outside_title_safe: “Edge” is outside title safe, the middle 90% of the picture (at 25%)."}},
      {"18 px at 720 is 27", text("Small", 200, 200, 100, 20, 18), 720, std::nullopt, {}},
      {"15 px",
       text("Small", 200, 200, 100, 20, 15),
       1080,
       std::nullopt,
       {"small_text: “Small” is 15 px at 1080p. Make text at least 24 px."}},
      {"23.995 passes", text("Small", 200, 200, 100, 20, 23.995), 1080, std::nullopt, {}},
      {"23.96 is written 24.0",
       text("Small", 200, 200, 100, 20, 23.96),
       1080,
       std::nullopt,
       {"small_text: “Small” is 24.0 px at 1080p. Make text at least 24 px."}},
      {"under a pixel high", text("Small", 0.01, 0.01, 0.01, 0.01, 0.03), 0.5, std::nullopt, {}},
      {"a year without a word",
       with(ok,
            [](auto& t) {
              // Digits alone need no word, so a year may stand in the page undeclared.
              t.text = "2024";
              t.word.reset();
            }),
       1080,
       std::nullopt,
       {}},
      {"a letter without a word",
       with(ok,
            [](auto& t) {
              // The é is the only letter here, and it is outside ASCII, so a test for a to z alone
              // would miss it.
              t.text = "2024 é";
              t.word.reset();
            }),
       1080,
       std::nullopt,
       {"not_in_words: “2024 é” is visible but isn’t in words. Put every visible word in words so the director can "
        "change it, or mark the element with data-word."}},
      {"white on opaque white",
       with(ok,
            [](auto& t) {
              // Equal colours give the lowest ratio there is, (1 + 0.05) / (1 + 0.05) = 1.0.
              t.backing = {{{255, 255, 255, 1}}};
            }),
       1080,
       std::nullopt,
       {"low_contrast: “Summer sale” has a contrast of 1.0:1 against the picture behind it (at 25%). It needs 4.5:1."}},
      {"faint text is not judged",
       with(ok,
            [](auto& t) {
              t.backing = {{{255, 255, 255, 1}}};
              // Just under the half alpha at which contrast starts to be judged; the next case
              // sits on 0.5 itself and is reported.
              t.color[3] = 0.49;
            }),
       1080,
       std::nullopt,
       {}},
      {"half alpha is judged",
       with(ok,
            [](auto& t) {
              t.backing = {{{255, 255, 255, 1}}};
              t.color[3] = 0.5;
            }),
       1080,
       std::nullopt,
       {"low_contrast: “Summer sale” has a contrast of 1.0:1 against the picture behind it (at 25%). It needs 4.5:1."}},
      {"no backing, no ratio", ok, 1080, plain(96, 54, 255, 255, 255), {}},
      {"empty backing lies on the picture",
       with(ok, [](auto& t) { t.backing = std::vector<std::vector<double>>{}; }),
       1080,
       plain(96, 54, 250, 250, 250),
       {"low_contrast: “Summer sale” has a contrast of 1.0:1 against the picture behind it (at 25%). It needs 4.5:1."}},
      {"without a picture a see-through backing is not judged",
       with(ok,
            [](auto& t) {
              // What shows through half a backing depends on the picture, and this case has none,
              // so no ratio can be worked out and nothing is reported.
              t.backing = {{{255, 255, 255, 0.5}}};
            }),
       1080,
       std::nullopt,
       {}},
      {"white on black",
       with(ok,
            [](auto& t) {
              // The other end of the scale: 1.05 / 0.05 = 21, far over 4.5.
              t.backing = {{{0, 0, 0, 1}}};
            }),
       1080,
       std::nullopt,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The width follows the height at 16:9, so the 720 case is 1280 wide and its box stays well
    // inside title safe.
    GraphicInspection in{c.height == 1080 ? 1920.0 : c.height * 16 / 9, c.height, {c.text}};
    auto found = GraphicChecks::problems(in, "25%", c.picture);
    EXPECT_EQ(codes(found), c.expected);
    for (const auto& p : found) {
      EXPECT_EQ(p.at, "25%");
      // This problem comes from a text whose word was reset, so there is no word for it to name.
      if (p.code != "not_in_words") {
        EXPECT_EQ(p.word, c.text.word);
      }
    }
  }
  // A graphic without any text has nothing to judge and gives an empty list.
  EXPECT_TRUE(GraphicChecks::problems({1920, 1080, {}}, "0%", std::nullopt).empty());
}

TEST(GraphicChecks, ARatioOfExactlyFourAndAHalfPasses) {
  // Grey g on black: (L(g) + 0.05) / 0.05 = 4.5 gives L(g) = 0.175.
  double lo = 0, hi = 255;
  // Each pass halves the gap, and 60 of them bring 255 down to the limit of a double. hi only ever
  // takes values whose luminance is at least 0.175, so it ends on the passing side of the limit.
  for (int i = 0; i < 60; ++i) {
    double mid = (lo + hi) / 2;
    (GraphicChecks::luminance({mid, mid, mid}) < 0.175 ? lo : hi) = mid;
  }
  GraphicText t = text("Grey", 200, 200, 100, 60);
  t.color = {hi, hi, hi, 1};
  t.backing = {{{0, 0, 0, 1}}};
  auto ratio = GraphicChecks::contrastRatio(t, std::nullopt, 1920, 1080);
  ASSERT_TRUE(ratio);
  // The small allowance is for rounding in the luminance and the division, which may land a hair
  // under 4.5.
  EXPECT_GE(*ratio, 4.5 - 1e-9);
}

TEST(GraphicChecks, SizesAndRatiosAreWrittenWithAPointWhateverTheLocale) {
  // Has to be in scope while the messages are formatted below. The size is 17.5 so that it has a
  // decimal to write; a locale-bound format would give "17,5" and "1,0:1".
  korvessan::testing::CommaLocale comma;
  GraphicText small = text("Small", 200, 200, 100, 20, 17.5);
  GraphicText white = text("Summer sale", 200, 200, 400, 60);
  white.backing = {{{255, 255, 255, 1}}};
  EXPECT_EQ(codes(GraphicChecks::problems({1920, 1080, {small, white}}, "25%", std::nullopt)),
            (std::vector<std::string>{
                "small_text: “Small” is 17.5 px at 1080p. Make text at least 24 px.",
                "low_contrast: “Summer sale” has a contrast of 1.0:1 against the picture behind it (at 25%). It needs "
                "4.5:1."}));
}

TEST(GraphicChecks, WordsOverTheirMaxAndRepeatsOnce) {
  // The first word has a max of 20 and the second has none. The max itself is allowed: 20
  // characters pass and 21 are reported, under the word's label and without a moment.
  std::vector<GraphicWord> words{{"title", "Title", "x", 20}, {"sub", "Subtitle", "y", std::nullopt}};
  EXPECT_TRUE(GraphicChecks::tooLong(words, {{"title", std::string(20, 'a')}}).empty());
  auto over = GraphicChecks::tooLong(words, {{"title", std::string(21, 'a')}});
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].message, "Title is 21 characters; its max is 20.");
  EXPECT_EQ(over[0].word, "title");
  EXPECT_FALSE(over[0].at);
  EXPECT_TRUE(GraphicChecks::tooLong(words, {}).empty());

  // The three title-safe problems differ only in their moment, so the first one stands for all.
  // The contrast problems have different ratios and both stay, while the second low1 is an exact
  // repeat and goes: six in, three out, in order of first appearance.
  GraphicProblem safe0{"outside_title_safe", "“A” is outside title safe, the middle 90% of the picture (at 0%).", "t",
                       "0%"};
  GraphicProblem safe25 = safe0, safe50 = safe0;
  safe25.message = "“A” is outside title safe, the middle 90% of the picture (at 25%).";
  safe25.at = "25%";
  safe50.at = "50%";
  GraphicProblem low1{"low_contrast",
                      "“A” has a contrast of 2.0:1 against the picture behind it (at 0%). It needs 4.5:1.", "t", "0%"};
  GraphicProblem low2{"low_contrast",
                      "“A” has a contrast of 3.0:1 against the picture behind it (at 25%). It needs 4.5:1.", "t",
                      "25%"};
  auto kept = GraphicChecks::unique({safe0, safe25, safe50, low1, low2, low1});
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].at, "0%");
  EXPECT_EQ(kept[1], low1);
  EXPECT_EQ(kept[2], low2);
}

TEST(GraphicChecks, StillsAreAtMost1280WideOverThePictureOrTheSlate) {
  TestFolder folder;
  struct Case {
    // The picture's size, then the still's. Only width is limited: 3840x2160 shrinks to 1280x720,
    // but 1080x1920 keeps its size although it is 1920 high.
    int w, h, sw, sh;
  } cases[] = {{1920, 1080, 1280, 720}, {3840, 2160, 1280, 720}, {1080, 1920, 1080, 1920}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    GraphicImage image;
    image.width = c.w;
    image.height = c.h;
    // Four zero bytes a pixel make the whole graphic see-through.
    image.bytes.assign(size_t(c.w) * c.h * 4, 0);
    fs::path file = folder / ("still-" + std::to_string(c.w) + ".png");
    GraphicChecks::still(image, std::nullopt, file);
    auto read = vips::Image::open(file);
    EXPECT_EQ(read.width(), c.sw);
    EXPECT_EQ(read.height(), c.sh);
    auto px = read.scaled(read.width(), read.height());
    const uint8_t* pixel = &px.rgba[(5 * size_t(px.width) + 5) * 4];
    // A see-through graphic shows the dark slate.
    EXPECT_NEAR(pixel[0], 25.5, 1);
    EXPECT_NEAR(pixel[1], 26.8, 1);
    EXPECT_NEAR(pixel[2], 29.3, 1);
  }
  // Over a picture, its see-through parts show the picture.
  GraphicImage half;
  half.width = 4;
  half.height = 2;
  half.bytes.assign(32, 0);
  // Marks the left two of the four columns in both rows, pixels 0, 1, 4 and 5.
  for (int i = 0; i < 8; i += 1)
    if (i % 4 < 2) {
      uint8_t* p = &half.bytes[size_t(i) * 4];
      p[0] = 255;  // blue, opaque
      p[3] = 255;
    }
  fs::path file = folder / "over.png";
  // The picture is twice the graphic's size, so the two also have to be brought to one size here.
  GraphicChecks::still(half, plain(8, 4, 200, 0, 0), file);
  auto px = vips::Image::open(file).scaled(4, 2);
  // Samples the outermost columns, away from the colour boundary, and allows 30 levels because
  // scaling can blend neighbours. The graphic stores blue in byte 0, but the still is read back as
  // RGBA, where blue is byte 2.
  const uint8_t* right = &px.rgba[3 * 4];
  EXPECT_NEAR(right[0], 200, 30);
  EXPECT_NEAR(right[2], 0, 30);
  const uint8_t* left = &px.rgba[0];
  EXPECT_GT(left[2], 200);
}
