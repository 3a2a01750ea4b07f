/*
 * Checks the VideoStudying functions, which turn shots, words, screen text, picture samples and
 * sound into the measures of a VideoStudy. Small builders make the inputs by hand, and most tests
 * run a table of named cases whose values sit just inside and just outside a limit. Further tests
 * check that a value which can't be measured ends up absent or zero, and that a study with
 * non-finite numbers can still be encoded once it has been through finite. The last two tests run
 * the concurrent map on real threads, and their bodies rely on sleeps and stop tokens to overlap.
 */
#include "core/KorvessanError.hpp"
#include "media/studies/VideoStudying.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

namespace korvessan {
namespace {

namespace VS = VideoStudying;
using Read = ScreenReader::Read;

// Builds a timed word from seconds. The first field is derived from the text, so two words with
// the same text also share that field.
TranscriptWord spoken(const std::string& text, double start, double end) {
  return {"word-" + text, text, MediaRange::fromSeconds(start, end)};
}

// Builds a recognised line whose box is in fractions of the frame, with y counted from the bottom
// edge. The defaults give a centred line low in the picture, from 0.2 to 0.8 across and 0.10 to
// 0.16 up. The argument order is y, height, x, width, which differs from the order in the box.
Read studyLine(const std::string& text, double y = 0.1, double height = 0.06, double x = 0.2, double width = 0.6) {
  return {text, {x, y, width, height}};
}

// --- Progress --------------------------------------------------------------------------

TEST(StudySteps, TheOverallFractionFollowsTheStepsWeights) {
  // The expected values fit step weights of 0.08, 0.25, 0.4 and 0.17 when the words are given, a
  // sum of 0.9. When transcribing, the first weight is 0.3 and the sum 1.12. A fraction is the
  // weight of the finished steps plus the done part of the current one, over that sum.
  struct Case {
    std::string name;
    bool transcribes;
    std::vector<double> expected;
  } cases[] = {
      {"words given", false, {0, 0.0533, 0.0889, 0.3667, 0.7444, 0.8111, 0.9622, 1}},
      {"transcribed", true, {0, 0.1607, 0.2679, 0.4911, 0.7946, 0.8482, 0.9696, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, double>> told;
    VS::Steps steps = VS::Steps::of(
        [&](const std::string& text, double f) {
          told.push_back({text, f});
        },
        c.transcribes);
    steps(0, 0);
    // 0.6 of the first step is 0.6 × 0.08 / 0.9 = 0.0533 with words given, and 0.6 × 0.3 / 1.12 =
    // 0.1607 when transcribing.
    steps(0, 0.6);
    steps(1, 0);
    steps(2, 0);
    // Two finished steps and 0.85 of the third make (0.08 + 0.25 + 0.85 × 0.4) / 0.9 = 0.7444.
    steps(2, 0.85);
    steps(3, 0);
    steps(3, 0.8);
    steps(3, 1);
    ASSERT_EQ(told.size(), c.expected.size());
    for (size_t i = 0; i < told.size(); ++i) EXPECT_NEAR(told[i].second, c.expected[i], 0.0001) << i;
    // The labels are looked up by call and not by step: calls 0 and 1 report the first step, call
    // 2 the second, calls 3 and 4 the third, and calls 5 to 7 the last.
    EXPECT_EQ(told[0].first, "Listening");
    EXPECT_EQ(told[2].first, "Reading the words on screen");
    EXPECT_EQ(told[3].first, "Finding the cuts");
    EXPECT_EQ(told[7].first, "Looking at the picture");
  }
  std::vector<double> fractions;
  VS::Steps steps = VS::Steps::of([&](const std::string&, double f) { fractions.push_back(f); }, false);
  // A step's own fraction is held between 0 and 1, and NaN counts as 0. So 1.7 of the last step is
  // told as 1, while NaN and -2 both give the start of the second step, 0.08 / 0.9.
  steps(3, 1.7);
  steps(1, NAN);
  steps(1, -2);
  EXPECT_EQ(fractions, (std::vector<double>{1, 0.08 / 0.9, 0.08 / 0.9}));
  VS::Steps silent = VS::Steps::of({}, false);
  silent(2, 0.5);  // no closure: nothing to tell
}

// --- Words and pace --------------------------------------------------------------------

TEST(StudyPace, CutsCountInTheirMinuteAndLengthsAreMeasured) {
  // A cut is the start of each shot after the first. There is one count per minute begun, and at
  // least one even with no usable length. In the 150 s case that makes three counts; the cut at
  // 130 falls in the third, and the one at 200 would belong to a fourth, so it is put in the last.
  // The rate is 2 cuts / 150 × 60 = 0.8, and it is 0 when the length is zero or NaN.
  struct Case {
    std::string name;
    VS::Ranges shots;
    double seconds;
    std::vector<int64_t> byMinute;
    std::optional<double> firstCut;
    double cutsPerMinute;
  } cases[] = {
      {"one shot of 30 s", {{0, 30}}, 30, {0}, std::nullopt, 0},
      {"150 s, cuts at 130 and past the end", {{0, 130}, {130, 200}, {200, 210}}, 150, {0, 0, 2}, 130, 0.8},
      {"45 s in one minute", {{0, 10}, {10, 40}, {40, 45}}, 45, {2}, 10, 2.0 / 45 * 60},
      {"no length", {{0, 5}, {5, 9}}, 0, {1}, 5, 0},
      {"a length that isn't a number", {{0, 5}, {5, 9}}, NAN, {1}, 5, 0},
      {"no shots", {}, 20, {0}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoStudy::Pace pace = VS::pace(c.shots, c.seconds);
    EXPECT_EQ(pace.shots, int64_t(c.shots.size()));
    EXPECT_EQ(pace.cutsByMinute, c.byMinute);
    EXPECT_EQ(pace.firstCut, c.firstCut);
    EXPECT_DOUBLE_EQ(pace.cutsPerMinute, c.cutsPerMinute);
  }
  // The shots last 2, 6, 1 and 3 s. The average is 12 / 4 = 3, and the median is the mean of the
  // middle two in sorted order, (2 + 3) / 2 = 2.5.
  VideoStudy::Pace pace = VS::pace({{0, 2}, {2, 8}, {8, 9}, {9, 12}}, 12);
  EXPECT_DOUBLE_EQ(pace.averageShot, 3);
  EXPECT_DOUBLE_EQ(pace.medianShot, 2.5);
  EXPECT_DOUBLE_EQ(pace.longestShot, 6);
  EXPECT_EQ(VS::pace({}, 20).averageShot, 0);
}

TEST(StudyWords, PausesBetweenNeighbouringWords) {
  // A pause runs from the end of one word to the start of the next in time order, so unsorted
  // input has to give the same result. In the third case the order a, b, c, d leaves 0.3, 0.4 and
  // 0.6 s, of which one in three is over half a second. Overlapping words leave no pause, not a
  // negative one.
  struct Case {
    std::string name;
    std::vector<TranscriptWord> words;
    double seconds;
    double perMinute, medianPause, longestPause, overHalf;
  } cases[] = {
      {"one word in a minute", {spoken("hi", 1, 1.3)}, 60, 1, 0, 0, 0},
      {"overlapping words", {spoken("a", 0, 1), spoken("b", 0.5, 1.2), spoken("c", 1.1, 2)}, 60, 3, 0, 0, 0},
      {"pauses of 0.3, 0.4 and 0.6 s, out of order",
       {spoken("d", 3.0, 3.5), spoken("a", 0, 1), spoken("b", 1.3, 2), spoken("c", 2.4, 2.4)},
       60,
       4,
       0.4,
       0.6,
       1.0 / 3},
      {"pauses of 0.1 and 0.2 s", {spoken("a", 0, 1), spoken("b", 1.1, 2), spoken("c", 2.2, 3)}, 30, 6, 0.15, 0.2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<VideoStudy::Words> w = VS::words(c.words, c.seconds);
    // The result is optional, so this must stop the test before the lines below dereference it.
    ASSERT_TRUE(w);
    EXPECT_EQ(w->count, int64_t(c.words.size()));
    EXPECT_NEAR(w->perMinute, c.perMinute, 1e-9);
    EXPECT_NEAR(w->medianPause, c.medianPause, 1e-9);
    EXPECT_NEAR(w->longestPause, c.longestPause, 1e-9);
    EXPECT_NEAR(w->pausesOverHalfSecond, c.overHalf, 1e-9);
  }
  // Without words, or without a length to divide by, the result is absent as a whole and not a set
  // of zeros.
  EXPECT_FALSE(VS::words({spoken("a", 0, 1)}, 0));
  EXPECT_FALSE(VS::words({spoken("a", 0, 1)}, NAN));
  EXPECT_FALSE(VS::words({}, 60));
}

TEST(StudyWords, TokensAreLowerCaseLettersAndNumbers) {
  // Punctuation is dropped from inside a word without splitting it, so "Don't" becomes "dont" and
  // "3:15" becomes "315". A piece with nothing but punctuation, such as "--", gives no token.
  // Lower-casing has to reach letters beyond ASCII too, as in "École".
  EXPECT_EQ(VS::tokens("  Hello,\nWORLD -- 42"), (std::vector<std::string>{"hello", "world", "42"}));
  EXPECT_EQ(VS::tokens("Don't! co-op 3:15"), (std::vector<std::string>{"dont", "coop", "315"}));
  EXPECT_EQ(VS::tokens("ÉCOLE Straße"), (std::vector<std::string>{"école", "straße"}));
  EXPECT_TRUE(VS::tokens(" \t\n").empty());
  // The median sorts its input first and averages the middle two for an even count: 1, 2, 3, 4
  // gives 2.5. An empty list has no median.
  EXPECT_EQ(VS::median({3, 1, 2}), 2);
  EXPECT_EQ(VS::median({4, 1, 3, 2}), 2.5);
  EXPECT_FALSE(VS::median({}));
}

// --- Text that reads as words --------------------------------------------------------------

TEST(StudyOnScreen, WhatReadsAsWords) {
  // One recognised word among noise isn't enough here: "xyz 123" and "12:30 PM" are refused, as
  // are the single words "OK" and "iPhone". Capitals and surrounding punctuation do no harm in a
  // longer phrase.
  struct Case {
    std::string text;
    bool words;
  } cases[] = {
      {"I am here", true},  {"OK", false},      {"iPhone", false},
      {"xyz 123", false},   {"", false},        {"“Hello,” she said.", true},
      {"Don't stop", true}, {"brr hmm", false}, {"McDonald", false},
      {"a I the", true},    {"THE END", true},  {"12:30 PM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VS::readsAsWords(c.text), c.words);
  }
  // brief keeps the lines that read as words, trims them and joins them with a middle dot. With no
  // such line it returns nothing, not an empty text.
  EXPECT_FALSE(VS::brief({"xyz 123", "iPhone"}));
  EXPECT_EQ(VS::brief({" Subscribe now", "zzz 999", "THE END "}), "Subscribe now · THE END");
  // "These words " has 12 characters, so 68 more make exactly 80, the longest text that is left
  // whole.
  const std::string eighty = "These words " + std::string(68, 'a');
  ASSERT_EQ(eighty.size(), 80u);
  EXPECT_EQ(VS::brief({eighty}), eighty);
  // At 81 characters the text is cut back to the last space and gets an ellipsis, which leaves
  // just "These words…".
  const std::string longer = "These words " + std::string(69, 'a');
  EXPECT_EQ(VS::brief({longer}), "These words…");
  // With no space to cut at, 79 characters are kept and the ellipsis brings the text back to 80.
  const std::string spaceless = "Over" + std::string(77, 'o');
  EXPECT_EQ(VS::brief({spaceless}), spaceless.substr(0, 79) + "…");
}

// --- Captions ------------------------------------------------------------------------------

TEST(StudyCaptions, WithWordsCaptionsAreTheLinesThatWereHeard) {
  std::vector<VS::Look> looks;
  // The word is heard from 10.0 to 10.4. The looks at 8.5 and 11.5 lie 1.5 s before and 1.1 s
  // after it and still match; those at 7.5 and 12.5 lie 2.5 s and 2.1 s away and don't.
  for (double t : {7.5, 8.5, 9.5, 10.5, 11.5, 12.5}) looks.push_back({t, {studyLine("window")}});
  std::vector<VS::Lines> captions = VS::captionLines(looks, {spoken("window", 10.0, 10.4)});
  ASSERT_EQ(captions.size(), looks.size());
  std::vector<bool> shown;
  // captionLines returns one entry per look, in the same order, and an empty entry means that look
  // has no caption. That is why the sizes are compared first.
  for (const VS::Lines& c : captions) shown.push_back(!c.empty());
  EXPECT_EQ(shown, (std::vector<bool>{false, true, true, true, true, false}));

  // What counts is the share of a line's tokens that were heard nearby. Two of three is enough and
  // so is one of one, but one of two is not. A line without tokens has no share and is never a
  // caption, and a title beside a caption is left out on its own.
  struct Case {
    std::string name;
    std::vector<Read> lines;
    std::vector<TranscriptWord> words;
    size_t captions;
  } cases[] = {
      {"two of three heard",
       {studyLine("Hello there, world")},
       {spoken("hello", 5, 5.2), spoken("there", 5.2, 5.5)},
       1},
      {"a single heard word", {studyLine("Yes!")}, {spoken("yes", 5, 5.2)}, 1},
      {"oh no with only oh heard", {studyLine("oh no")}, {spoken("oh", 5, 5.2)}, 0},
      {"a title among the captions",
       {studyLine("BIG TITLE HERE", 0.8), studyLine("hello there", 0.1)},
       {spoken("hello", 5, 5.2), spoken("there", 5.2, 5.5)},
       1},
      {"a line with no tokens", {studyLine("-- --")}, {spoken("yes", 5, 5.2)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VS::Lines> got = VS::captionLines({{5.0, c.lines}}, c.words);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), c.captions);
  }
  EXPECT_TRUE(VS::captionLines({}, {spoken("a", 0, 1)}).empty());
}

TEST(StudyCaptions, WithoutWordsCaptionsAreShortLowerTextThatGivesWay) {
  // Turns each list of texts into one look per second, at 0.5, 1.5 and so on, and tells for each
  // look whether a caption was found. The empty word list is what makes captionLines judge by
  // position, length and change of text.
  const auto shown = [](const std::vector<std::vector<std::string>>& texts) {
    std::vector<VS::Look> looks;
    for (size_t k = 0; k < texts.size(); ++k) {
      VS::Look look{double(k) + 0.5, {}};
      for (const std::string& t : texts[k]) look.lines.push_back(studyLine(t));
      looks.push_back(look);
    }
    std::vector<bool> out;
    for (const VS::Lines& c : VS::captionLines(looks, {})) out.push_back(!c.empty());
    return out;
  };
  // A text may stay for up to three looks here; four looks make it a fixture. It also needs a
  // neighbouring text to give way to or take over from, so "alone here" between empty looks fails.
  // Six tokens are accepted and seven are not, and the refused seven-token text also leaves "a b"
  // and "c d" without a neighbour, so the whole case is 0.
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> texts;
    std::vector<bool> captions;
  } cases[] = {
      {"two runs of two", {{"first words"}, {"first words"}, {"next words"}, {"next words"}}, {1, 1, 1, 1}},
      {"the same text for four looks",
       {{"still here"}, {"still here"}, {"still here"}, {"still here"}, {"then this"}},
       {0, 0, 0, 0, 0}},
      {"two looks between empty ones", {{}, {"alone here"}, {"alone here"}, {}}, {0, 0, 0, 0}},
      {"seven tokens between",
       {{"a b"},
        {"a b"},
        {"one two three four five six seven"},
        {"one two three four five six seven"},
        {"c d"},
        {"c d"}},
       {0, 0, 0, 0, 0, 0}},
      {"six tokens beside",
       {{"a b"}, {"a b"}, {"one two three four five six"}, {"one two three four five six"}},
       {1, 1, 1, 1}},
      {"three then one", {{"x y"}, {"x y"}, {"x y"}, {"z w"}}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(c.texts), c.captions);
  }
  // Text in the upper part of the frame is never a caption's.
  std::vector<VS::Look> high = {{0.5, {studyLine("up top", 0.8)}}, {1.5, {studyLine("up there", 0.8)}}};
  for (const VS::Lines& c : VS::captionLines(high, {})) EXPECT_TRUE(c.empty());
}

TEST(StudyCaptions, TheCaptionAreaAndTheOnScreenShares) {
  // An area needs more than one caption line, and the lines must lie near each other: one at the
  // bottom and one at the top of the frame give none.
  EXPECT_FALSE(VS::captionArea({{studyLine("only one")}}));
  EXPECT_FALSE(VS::captionArea({{studyLine("low", 0.05, 0.05, 0.1, 0.8)}, {studyLine("high", 0.8, 0.1, 0.1, 0.8)}}));
  // The area is the union of the lines' boxes widened by 0.03 on every side. Across, the lines
  // reach from 0.2 to 0.8, since the second ends at 0.75; upwards they reach from 0.10 to 0.12 +
  // 0.06 = 0.18. The look without lines is skipped.
  std::optional<vision::Box> area =
      VS::captionArea({{studyLine("a", 0.10, 0.06, 0.2, 0.6)}, {studyLine("b", 0.12, 0.06, 0.25, 0.5)}, {}});
  ASSERT_TRUE(area);
  EXPECT_NEAR(area->x, 0.2 - 0.03, 1e-9);
  EXPECT_NEAR(area->y, 0.10 - 0.03, 1e-9);
  EXPECT_NEAR(area->maxX(), 0.8 + 0.03, 1e-9);
  EXPECT_NEAR(area->maxY(), 0.18 + 0.03, 1e-9);
  // The lowest line starts at 0, so the margin would put the edge at -0.03. It is held at the
  // frame's edge.
  std::optional<vision::Box> clipped = VS::captionArea({{studyLine("a", 0.0, 0.06)}, {studyLine("b", 0.01, 0.06)}});
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped->y, 0);

  VideoStudy::OnScreenText none = VS::onScreen({}, {});
  EXPECT_EQ(none, VideoStudy::OnScreenText{});
  std::vector<VS::Look> looks = {
      {0.5, {studyLine("Logo", 0.9)}}, {1.5, {}}, {2.5, {studyLine("more", 0.9)}}, {3.5, {}}};
  // Two of the four looks have text that isn't a caption, so otherText is 0.5. The measures that
  // describe captions stay absent, not zero, when there are none.
  VideoStudy::OnScreenText noCaptions = VS::onScreen(looks, std::vector<VS::Lines>(4));
  EXPECT_EQ(noCaptions.captions, 0);
  EXPECT_EQ(noCaptions.otherText, 0.5);
  EXPECT_FALSE(noCaptions.wordsPerCaption || noCaptions.captionHeight || noCaptions.upperCase);
  // Looks and captions are matched by index, so lists of different lengths can't be paired and
  // yield the empty result.
  EXPECT_EQ(VS::onScreen(looks, std::vector<VS::Lines>(3)), VideoStudy::OnScreenText{});

  const Read low = studyLine("HELLO there x", 0.1, 0.1);
  const Read lower = studyLine("WORLD", 0.0, 0.1);
  looks = {{0.5, {low, studyLine("Logo", 0.9)}}, {1.5, {lower}}, {2.5, {}}, {3.5, {}}};
  // Captions show in 2 of 4 looks. Only the first look also has a line that isn't its caption,
  // which makes 1 of 4 for otherText. The caption lines have 3 tokens and 1 token, 2 on average.
  VideoStudy::OnScreenText shares = VS::onScreen(looks, {{low}, {lower}, {}, {}});
  EXPECT_EQ(shares.captions, 0.5);
  EXPECT_EQ(shares.otherText, 0.25);
  EXPECT_EQ(shares.wordsPerCaption, 2.0);
  // Caption middles at 0.15 and 0.05 from the bottom.
  EXPECT_NEAR(*shares.captionHeight, ((1 - 0.15) + (1 - 0.05)) / 2, 1e-9);
  // HELLO, there and WORLD: "x" has one letter and doesn't count.
  EXPECT_NEAR(*shares.upperCase, 2.0 / 3, 1e-9);
}

// --- Framing and tone ------------------------------------------------------------------------

vision::Picture painted(int w, int h, std::function<std::array<unsigned char, 3>(int x, int y)> colour) {
  vision::Picture p{w, h, std::vector<unsigned char>(size_t(w) * size_t(h) * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto c = colour(x, y);
      unsigned char* px = &p.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
    }
  return p;
}

TEST(StudyPicture, ToneOfPlainPictures) {
  // Brightness weights the channels by how bright they look, so pure red gives 0.2126 and pure
  // blue 0.0722. Contrast is the spread around the mean: half black and half white has mean 0.5
  // and spread 0.5. Warmth is red against blue, from 1 for red to -1 for blue, and 0 for greys. A
  // picture without pixels must give zeros and not a division by zero.
  struct Case {
    std::string name;
    vision::Picture picture;
    VS::Tone tone;
  } cases[] = {
      {"white",
       painted(640, 360,
               [](int, int) {
                 return std::array<unsigned char, 3>{255, 255, 255};
               }),
       {1, 0, 0, 0}},
      {"red",
       painted(64, 36,
               [](int, int) {
                 return std::array<unsigned char, 3>{255, 0, 0};
               }),
       {0.2126, 0, 1, 1}},
      {"blue",
       painted(64, 36,
               [](int, int) {
                 return std::array<unsigned char, 3>{0, 0, 255};
               }),
       {0.0722, 0, 1, -1}},
      {"black left, white right",
       painted(64, 36,
               [](int x, int) {
                 unsigned char v = x < 32 ? 0 : 255;
                 return std::array<unsigned char, 3>{v, v, v};
               }),
       {0.5, 0.5, 0, 0}},
      {"nothing to draw", vision::Picture{}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VS::Tone t = VS::tone(c.picture);
    EXPECT_NEAR(t.brightness, c.tone.brightness, 1e-6);
    EXPECT_NEAR(t.contrast, c.tone.contrast, 1e-6);
    EXPECT_NEAR(t.saturation, c.tone.saturation, 1e-6);
    EXPECT_NEAR(t.warmth, c.tone.warmth, 1e-6);
  }
}

TEST(StudyPicture, FramingSharesAndPunchIns) {
  // The limits belong to the closer framing: a face height of exactly 0.33 is close and exactly
  // 0.15 is medium.
  EXPECT_EQ(VS::framing(0.33), "close");
  EXPECT_EQ(VS::framing(0.329), "medium");
  EXPECT_EQ(VS::framing(0.15), "medium");
  EXPECT_EQ(VS::framing(0.149), "wide");

  const auto face = [](double x, double y, double h) {
    return VS::Middle{VS::Face{x, y, h}, VS::Tone{0.5, 0.2, 0.1, 0.0}, std::nullopt};
  };
  // A punch-in is a pair of neighbouring shots whose face heights differ enough while the face
  // stays in place. The larger height is compared with the smaller, so 0.30 to 0.33 and back both
  // count at a ratio of 1.1, while 0.32 / 0.30 = 1.067 doesn't. A shift of 0.05 each way is
  // allowed and 0.15 is not. A shot without a face breaks the chain. The result is the share of
  // the pairs: 0.40 to 0.41 is too small a change, which leaves 1 of 2.
  struct Case {
    std::string name;
    std::vector<VS::Middle> middles;
    double punchIns;
  } cases[] = {
      {"10% larger in place", {face(0.5, 0.4, 0.30), face(0.55, 0.45, 0.33)}, 1},
      {"6.7% larger", {face(0.5, 0.4, 0.30), face(0.55, 0.45, 0.32)}, 0},
      {"a pull-back of 9.1%", {face(0.5, 0.4, 0.33), face(0.55, 0.45, 0.30)}, 1},
      {"moved 0.15 away", {face(0.5, 0.4, 0.30), face(0.65, 0.4, 0.40)}, 0},
      {"a shot without a face between", {face(0.5, 0.4, 0.30), VS::Middle{}, face(0.5, 0.4, 0.40)}, 0},
      {"one of two pairs", {face(0.5, 0.4, 0.30), face(0.5, 0.4, 0.40), face(0.5, 0.4, 0.41)}, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(VS::picture(c.middles).punchIns, c.punchIns, 1e-9);
  }
  // Each of the four shots falls in one class, by face heights of 0.4, 0.2 and 0.1 and no face,
  // and the shares are taken over all four.
  VideoStudy::Picture shares =
      VS::picture({face(0.5, 0.5, 0.4), face(0.2, 0.5, 0.2), face(0.8, 0.5, 0.1), VS::Middle{}});
  EXPECT_EQ(shares.close, 0.25);
  EXPECT_EQ(shares.medium, 0.25);
  EXPECT_EQ(shares.wide, 0.25);
  EXPECT_EQ(shares.noFace, 0.25);
  EXPECT_NEAR(shares.brightness, 0.5, 1e-9);  // the empty middle adds no tone
  EXPECT_EQ(VS::picture({}), VideoStudy::Picture{});
  // Middles with neither face nor tone still count as shots without a face, whereas an empty list
  // gives the default picture with every share at 0.
  VideoStudy::Picture unread = VS::picture(std::vector<VS::Middle>(3));
  EXPECT_EQ(unread.noFace, 1);
  EXPECT_EQ(unread.brightness, 0);
}

// --- Sound against cuts ----------------------------------------------------------------------

std::vector<VS::Heard> seconds(size_t n, const std::set<size_t>& music, const std::set<size_t>& speech = {}) {
  std::vector<VS::Heard> out(n);
  for (size_t s : music) out[s].music = 0.9;
  for (size_t s : speech) out[s].speech = 0.9;
  return out;
}

// Makes features for sound in which nothing happens: 93.75 onset values, 5.859375 note rows and 20
// levels per second, with the levels at -90. For 20 s that is 1875, 117 and 400 entries, as
// fractions are cut off.
MusicListening::Features silentFeatures(double secondsLong) {
  MusicListening::Features f;
  f.onsets.assign(size_t(secondsLong * 93.75), 0.f);
  f.notes.assign(size_t(secondsLong * 5.859375), std::array<float, 12>{});
  f.levels.assign(size_t(secondsLong * 20), -90.f);
  return f;
}

// Runs score on an empty Sound and returns it. The length defaults to the number of heard seconds;
// a test passes its own to move the end of the video relative to the music.
VideoStudy::Sound scored(const std::vector<VS::Heard>& heard, const std::vector<double>& cuts = {},
                         const std::vector<TranscriptWord>& words = {},
                         const std::optional<MusicListening::Features>& features = std::nullopt,
                         std::optional<double> length = std::nullopt) {
  VideoStudy::Sound out;
  VS::score(out, heard, features, words, cuts, length.value_or(double(heard.size())));
  return out;
}

// Both ends are included, so span(0, 4) is five seconds and a run over it ends at 5.
std::set<size_t> span(size_t from, size_t to) {
  std::set<size_t> out;
  for (size_t s = from; s <= to; ++s) out.insert(s);
  return out;
}

TEST(StudySound, MusicRunsBecomeCuesOrStings) {
  // A run lasting six seconds or more is a cue and a shorter one a sting, after short gaps have
  // been closed. Missing seconds 5 and 6 are bridged into one cue from 0 to 13. Missing 5, 6 and 7
  // leaves two runs of five seconds, which become stings at 0 and 8.
  struct Case {
    std::string name;
    std::set<size_t> music;
    std::vector<std::pair<double, double>> cues;
    std::vector<double> stings;
  } cases[] = {
      {"a gap of two seconds is bridged",
       [] {
         auto m = span(0, 4);
         m.merge(span(7, 12));
         return m;
       }(),
       {{0, 13}},
       {}},
      {"a gap of three splits",
       [] {
         auto m = span(0, 4);
         m.merge(span(8, 12));
         return m;
       }(),
       {},
       {0, 8}},
      {"a run of exactly six seconds", span(2, 7), {{2, 8}}, {}},
      {"no music", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoStudy::Sound s = scored(seconds(20, c.music));
    ASSERT_TRUE(s.cues && s.stings && s.effects);
    std::vector<std::pair<double, double>> cues;
    for (const VideoStudy::Cue& cue : *s.cues) cues.push_back({cue.start, cue.end});
    EXPECT_EQ(cues, c.cues);
    EXPECT_EQ(*s.stings, c.stings);
    // Breaks are measured between stretches of music, so they are absent unless there is at least
    // one cue.
    EXPECT_EQ(s.breaks.has_value(), !c.cues.empty());
    EXPECT_FALSE(s.cutsHeard);  // no features, no counts at the cuts
  }
}

TEST(StudySound, CuesMeetTheCutsAndCarryTheirInstruments) {
  // Music from 0.5 s can't be: runs start on whole seconds. A cue at 1 s
  // starting 0.6 s from a cut starts on it; one ending 1 s before the end has no end flag.
  std::vector<VS::Heard> heard = seconds(12, span(1, 10));
  VideoStudy::Sound onCuts = scored(heard, {1.6, 7});
  ASSERT_EQ(onCuts.cues->size(), 1u);
  // The cue flags are optional booleans. EXPECT_EQ with false needs a flag that is present and
  // false, while EXPECT_FALSE on the flag itself passes only when it is absent. The two forms
  // below are not interchangeable.
  EXPECT_EQ(onCuts.cues->at(0).startsOnCut, true);
  EXPECT_EQ(onCuts.cues->at(0).endsOnCut, false);
  VideoStudy::Sound noCuts = scored(heard, {}, {}, std::nullopt, 11.5);
  EXPECT_EQ(noCuts.cues->at(0).startsOnCut, false);
  EXPECT_FALSE(noCuts.cues->at(0).endsOnCut);  // it ends at 11, after 11.5 − 1
  // A cue that starts at 0 has no start flag, since it begins with the video. This one ends at 10
  // of 12 s, early enough for an end flag, which is false because there are no cuts.
  VideoStudy::Sound fromStart = scored(seconds(12, span(0, 9)));
  EXPECT_FALSE(fromStart.cues->at(0).startsOnCut);
  EXPECT_EQ(fromStart.cues->at(0).endsOnCut, false);

  heard = seconds(10, span(0, 9));
  // In a cue of ten seconds the piano is heard in two, the cello in three and the other five
  // instruments in six. At most four names are kept, those heard longest first and in alphabetical
  // order when level, so "oboe" is the one of the five left out.
  for (size_t s : {0, 1}) heard[s].instruments["piano"] = 0.5;
  for (size_t s : {0, 1, 2}) heard[s].instruments["cello"] = 0.5;
  for (size_t s : span(0, 5))
    for (const char* name : {"harp", "flute", "banjo", "oboe", "drums"}) heard[s].instruments[name] = 0.5;
  VideoStudy::Sound tunes = scored(heard);
  EXPECT_EQ(tunes.cues->at(0).instruments, (std::vector<std::string>{"banjo", "drums", "flute", "harp"}));
  // With the five gone the limit of four no longer matters, and the minimum shows: three of ten
  // seconds are enough for the cello, two are too few for the piano.
  heard = seconds(10, span(0, 9));
  for (size_t s : {0, 1}) heard[s].instruments["piano"] = 0.5;
  for (size_t s : {0, 1, 2}) heard[s].instruments["cello"] = 0.5;
  EXPECT_EQ(scored(heard).cues->at(0).instruments, (std::vector<std::string>{"cello"}));
}

TEST(StudySound, BreaksEffectsAndTheTalkAroundCuts) {
  // Talk in 0–3 before music from 4: a stretch of 4 s, all speech.
  VideoStudy::Sound talkFirst = scored(seconds(12, span(4, 11), span(0, 3)));
  ASSERT_EQ(talkFirst.breaks->size(), 1u);
  EXPECT_EQ(talkFirst.breaks->at(0), (VideoStudy::Stretch{0, 4}));
  // The gap before the music has to last four seconds with speech in at least half of it. Two of
  // four seconds pass, one of four doesn't, and a gap of three seconds fails even when it is all
  // speech.
  VideoStudy::Sound halfTalk = scored(seconds(12, span(4, 11), span(0, 1)));
  EXPECT_EQ(halfTalk.breaks->size(), 1u);
  VideoStudy::Sound littleTalk = scored(seconds(12, span(4, 11), {0}));
  EXPECT_TRUE(littleTalk.breaks->empty());
  VideoStudy::Sound shortGap = scored(seconds(12, span(3, 11), span(0, 2)));
  EXPECT_TRUE(shortGap.breaks->empty());

  std::vector<VS::Heard> heard = seconds(14, {});
  // The whoosh at 5 comes two seconds after the one at 3 and is taken as the same effect, while
  // the one at 9 is new. With the boom that makes three effects. Those at 9 are on a cut because
  // 9.4 lies within that second.
  for (size_t s : {3, 5, 9}) heard[s].others["whoosh"] = 0.5;
  heard[9].others["boom"] = 0.6;
  VideoStudy::Sound fx = scored(heard, {9.4});
  ASSERT_EQ(fx.effects->size(), 3u);
  EXPECT_EQ(fx.effects->at(0), (VideoStudy::Effect{3, "whoosh", false}));
  EXPECT_EQ(fx.effects->at(1), (VideoStudy::Effect{9, "boom", true}));
  EXPECT_EQ(fx.effects->at(2), (VideoStudy::Effect{9, "whoosh", true}));
  EXPECT_FALSE(scored(heard).effects->at(0).onCut);

  const MusicListening::Features quiet = silentFeatures(20);
  // The cut is at 12.1. A word that starts 0.1 s after it hides the cut from being heard, but one
  // starting 0.2 s after doesn't. Being clear of talk looks backwards instead: a word that ended
  // 1.9 s before spoils it, one that ended 2.1 s before doesn't, and a word that starts after the
  // cut has no effect.
  struct Case {
    std::string name;
    std::vector<TranscriptWord> words;
    int64_t heardCuts, clear;
  } cases[] = {
      {"a word starting 0.1 s after the cut", {spoken("now", 12.2, 12.5)}, 0, 1},
      {"a word starting 0.2 s after it", {spoken("now", 12.3, 12.5)}, 1, 1},
      {"a word ending 1.9 s before it", {spoken("then", 9.5, 10.2)}, 1, 0},
      {"a word that ended 2.1 s before it", {spoken("then", 9.5, 10.0)}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoStudy::Sound s = scored(seconds(20, span(0, 19)), {12.1}, c.words, quiet);
    EXPECT_EQ(s.cutsHeard, c.heardCuts);
    EXPECT_EQ(s.cutsClearOfTalk, c.clear);
    // The features are silent, so the counts are present and 0. They would be absent if no
    // features had been passed.
    EXPECT_EQ(s.hitsOnCuts, 0);
    EXPECT_EQ(s.risersIntoCuts, 0);
  }
  // Nineteen words are one fewer than the twenty from which the next test gets both music levels.
  std::vector<TranscriptWord> nineteen;
  for (int i = 0; i < 19; ++i) nineteen.push_back(spoken("w", i * 0.8, i * 0.8 + 0.5));
  VideoStudy::Sound few = scored(seconds(20, span(0, 19)), {}, nineteen, quiet);
  EXPECT_FALSE(few.musicUnderVoiceDB || few.musicAloneDB);
  // Without words, a speech second at the cut keeps it from being heard.
  EXPECT_EQ(scored(seconds(20, span(0, 19), {12}), {12.1}, {}, quiet).cutsHeard, 0);
  EXPECT_EQ(scored(seconds(20, span(0, 19), {12}), {12.1}, {}, quiet).cutsClearOfTalk, 0);
}

TEST(StudySound, TheMusicAgainstTheVoice) {
  // Twenty words 0.6 s apart over the first 12 s; music throughout. The
  // level is -20 under the words, -35 in the pauses and -30 once no one talks.
  std::vector<TranscriptWord> words;
  // Each word lasts 0.2 s and leaves a pause of 0.4 s, and the last one ends at 11.6.
  for (int k = 0; k < 20; ++k) words.push_back(spoken("word", k * 0.6, k * 0.6 + 0.2));
  MusicListening::Features f = silentFeatures(20);
  for (size_t i = 0; i < f.levels.size(); ++i) {
    // The level with index i covers a twentieth of a second, and t is the middle of it.
    const double t = (double(i) + 0.5) / 20;
    const bool spokenThen = std::fmod(t, 0.6) <= 0.2 && t < 11.6;
    f.levels[i] = t >= 12 ? -30.f : spokenThen ? -20.f : -35.f;
  }
  VideoStudy::Sound s = scored(seconds(20, span(0, 19)), {}, words, f);
  // Both figures are relative to the level under the words: -35 - (-20) = -15 in the pauses and
  // -30 - (-20) = -10 after the talk.
  EXPECT_EQ(s.musicUnderVoiceDB, -15);
  EXPECT_EQ(s.musicAloneDB, -10);
  // Without music in the pauses' seconds there is nothing under the voice to measure.
  VideoStudy::Sound late = scored(seconds(20, span(12, 19)), {}, words, f);
  EXPECT_FALSE(late.musicUnderVoiceDB);
  EXPECT_EQ(late.musicAloneDB, -10);
}

TEST(StudySound, WhatWasntMeasuredStaysAbsent) {
  EXPECT_FALSE(VS::sound(VS::Listened{}, {}, {}, 10));
  VS::Listened metered;
  // The meter is set up for one channel at 48 kHz, so four seconds are 4 × 48000 samples.
  metered.meter.emplace(48000, 1);
  std::vector<float> tone(48000 * 4);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float(std::sin(2 * M_PI * 997 * double(i) / 48000));
  metered.meter->add(tone);
  std::optional<VideoStudy::Sound> loud = VS::sound(metered, {}, {}, 4);
  ASSERT_TRUE(loud);
  EXPECT_TRUE(loud->loudness && loud->truePeak);
  // Comparing with a Sound that has only the two metered values proves that every other field
  // stayed absent.
  VideoStudy::Sound onlyMeter;
  onlyMeter.loudness = loud->loudness;
  onlyMeter.truePeak = loud->truePeak;
  EXPECT_EQ(*loud, onlyMeter);
  VS::Listened silent;
  silent.meter.emplace(48000, 1);
  silent.meter->add(std::vector<float>(48000 * 4, 0.f));
  EXPECT_FALSE(VS::sound(silent, {}, {}, 4));  // no loudness past the gate, no peak

  VS::Listened heard;
  // Music fills seconds 0 to 4, half of the ten. Speech fills 2 to 7, so they overlap in 2, 3 and
  // 4, which is 3 / 10.
  heard.heard = seconds(10, span(0, 4), span(2, 7));
  std::optional<VideoStudy::Sound> shares = VS::sound(heard, {}, {}, 10);
  ASSERT_TRUE(shares);
  EXPECT_EQ(shares->music, 0.5);
  EXPECT_EQ(shares->musicUnderSpeech, 0.3);
  EXPECT_FALSE(shares->loudness);
}

// --- Storing -------------------------------------------------------------------------------

TEST(StudyFinite, AMeasureThatIsntANumberIsLeftOutNotTheStudy) {
  // A plain number that isn't finite becomes 0, an optional one becomes absent, and an entry in a
  // list of numbers is dropped. Finite neighbours must survive, such as the true peak of -1.5 and
  // the stings at 2 and 8.
  VideoStudy study;
  study.title = "Reference";
  study.seconds = INFINITY;
  study.pace.averageShot = NAN;
  study.pace.firstCut = NAN;
  study.sound = VideoStudy::Sound{};
  study.sound->loudness = -INFINITY;
  study.sound->truePeak = -1.5;
  study.sound->stings = std::vector<double>{2, NAN, 8};
  // The fields are filled by position. The first NaN is the cue's end, a plain number that turns
  // into 0; the second is its tempo, which is optional and disappears.
  study.sound->cues = std::vector<VideoStudy::Cue>{{0, NAN, {}, NAN, std::nullopt, 0.2, std::nullopt, std::nullopt}};
  study.onScreen = VideoStudy::OnScreenText{0.5, NAN, NAN, 0.8, std::nullopt};
  study.shots = {{0, NAN, std::nullopt, std::nullopt}};
  // Encoding refuses numbers that aren't finite, so a study has to pass through finite before it
  // is stored.
  EXPECT_THROW((void)study.encoded(), KorvessanError);
  VideoStudy kept = VS::finite(study);
  // The checks read a study that went through text and back, so they also show that the cleaned
  // values can be encoded and decoded.
  std::optional<VideoStudy> back = VideoStudy::fromText(kept.encoded());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->seconds, 0);
  EXPECT_EQ(back->pace.averageShot, 0);
  EXPECT_FALSE(back->pace.firstCut);
  EXPECT_FALSE(back->sound->loudness);
  EXPECT_EQ(back->sound->truePeak, -1.5);
  EXPECT_EQ(*back->sound->stings, (std::vector<double>{2, 8}));
  EXPECT_EQ(back->sound->cues->at(0).end, 0);
  EXPECT_FALSE(back->sound->cues->at(0).tempo);
  EXPECT_EQ(back->onScreen->otherText, 0);
  EXPECT_FALSE(back->onScreen->wordsPerCaption);
  EXPECT_EQ(back->onScreen->captionHeight, 0.8);
  EXPECT_EQ(back->shots.at(0).end, 0);
  // A sound with nothing finite left is no sound.
  VideoStudy quiet;
  quiet.sound = VideoStudy::Sound{};
  quiet.sound->loudness = NAN;
  EXPECT_FALSE(VS::finite(quiet).sound);
}

// --- The concurrent map ----------------------------------------------------------------------

TEST(StudyEach, AtMostFourBodiesAndTheResultsInOrder) {
  std::atomic<int> running = 0, most = 0, started = 0;
  std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<std::string> got = VS::each(items, [&](const int& i, std::stop_token) {
    ++started;
    const int now = ++running;
    int seen = most.load();
    // Raises the recorded maximum without a lock. When the exchange fails, it reloads seen with
    // the current value, so the loop ends once another thread has stored a number at least as
    // high.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Earlier items take longer, so later ones finish first.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (10 - i)));
    --running;
    return "item " + std::to_string(i);
  });
  ASSERT_EQ(got.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[size_t(i)], "item " + std::to_string(i));
  EXPECT_LE(most.load(), 4);
  // The upper limit alone would also hold for a map that runs one body at a time, so this asks for
  // real overlap.
  EXPECT_GE(most.load(), 2);
  EXPECT_EQ(started.load(), 10);

  started = 0;
  EXPECT_EQ(VS::each(std::vector<int>{1, 2, 3}, [&](const int& i, std::stop_token) { return ++started, i * 2; }),
            (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(started.load(), 3);
  // An empty list must return at once with no results and without calling the body.
  bool touched = false;
  EXPECT_TRUE(VS::each(std::vector<int>{}, [&](const int&, std::stop_token) { return touched = true; }).empty());
  EXPECT_FALSE(touched);
}

TEST(StudyEach, TheThirdFailureCancelsTheRest) {
  std::atomic<int> started = 0, stopped = 0;
  std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  try {
    // The waiting bodies end only when their token is stopped, so the failure of one item has to
    // reach the others through it. If it didn't, this test would hang and not fail.
    VS::each(items, [&](const int& i, std::stop_token stop) -> int {
      ++started;
      if (i == 2) throw KorvessanError("frame_unreadable", "The third frame can't be read.");
      // The others wait until they are told to stop, however long that takes.
      while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++stopped;
      return i;
    });
    FAIL() << "the failure should have come back";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "frame_unreadable");
  }
  EXPECT_EQ(started.load(), 4);  // the fourth was started before the third failed, no later one after
  // All three waiting bodies have finished by the time the failure is rethrown. The map must wait
  // for them, because they hold references to the counters of this test.
  EXPECT_EQ(stopped.load(), 3);

  std::stop_source caller;
  std::atomic<int> begun = 0;
  std::thread stopper([&] {
    while (begun.load() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    caller.request_stop();
  });
  try {
    VS::each(
        items,
        [&](const int& i, std::stop_token stop) {
          ++begun;
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return i;
        },
        caller.get_token());
    // This records the failure and carries on. FAIL would return from the test with stopper still
    // joinable, and destroying such a thread ends the whole program.
    ADD_FAILURE() << "a stopped map gives no results";
  } catch (const KorvessanError& e) {
    // The bodies return their values normally after the stop, yet the map reports the cancellation
    // and gives no partial results.
    EXPECT_EQ(e.code(), "cancelled");
  }
  stopper.join();
  // The six remaining items were never begun once the caller had asked for the stop.
  EXPECT_EQ(begun.load(), 4);
}

}  // namespace
}  // namespace korvessan
