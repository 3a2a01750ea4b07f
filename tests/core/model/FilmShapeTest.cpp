/*
 * Checks the fixed film shapes, the frame sizes they give for some footage, the scales needed to
 * fill a frame, and the quality choices. Shapes and qualities travel through JSON as raw text, so
 * label, raw value and case are checked against each other. The size and label tables include
 * zero, negative and very large dimensions, because those functions must return a usable answer
 * for any pair of numbers.
 */
#include "core/model/FilmQuality.hpp"
#include "core/model/FilmShape.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(FilmShape, CasesLabelsRatiosAndCoding) {
  std::vector<std::string> labels;
  for (FilmShape s : FilmShape::allCases) labels.emplace_back(s.label());
  EXPECT_EQ(labels, (std::vector<std::string>{"16:9", "9:16", "1:1", "4:5"}));
  EXPECT_DOUBLE_EQ(FilmShape(FilmShape::wide).ratio(), 16.0 / 9.0);
  EXPECT_EQ(FilmShape(FilmShape::feed).ratio(), 0.8);
  EXPECT_EQ(encodeText(FilmShape(FilmShape::tall)), R"("9:16")");
  EXPECT_EQ(decodeText<FilmShape>(R"("4:5")"), FilmShape::feed);
  // The JSON value is the ratio text, not the case name, and a ratio outside the four shapes is
  // refused.
  EXPECT_THROW(decodeText<FilmShape>(R"("tall")"), KorvessanError);
  EXPECT_THROW(decodeText<FilmShape>(R"("4:3")"), KorvessanError);
}

TEST(FilmShape, SizeKeepsTheFootageShortSide) {
  struct Case {
    FrameSize footage;
    FilmShape shape;
    FrameSize size;
  } cases[] = {
      {{3840, 2160}, FilmShape::wide, {3840, 2160}},
      {{3840, 2160}, FilmShape::tall, {2160, 3840}},
      {{3840, 2160}, FilmShape::square, {2160, 2160}},
      {{3840, 2160}, FilmShape::feed, {2160, 2700}},
      {{1920, 1080}, FilmShape::tall, {1080, 1920}},
      {{1920, 1080}, FilmShape::feed, {1080, 1350}},
      {{1920, 1080}, FilmShape::square, {1080, 1080}},
      {{1920, 1080}, FilmShape::wide, {1920, 1080}},
      {{1, 1}, FilmShape::wide, {4, 2}},
      {{0, -5}, FilmShape::tall, {2, 4}},
      {{INT64_MAX, INT64_MAX}, FilmShape::wide, {9'200'000'000'000'000'000, 9'200'000'000'000'000'000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.footage.width << "x" << c.footage.height << " " << c.shape.label());
    EXPECT_EQ(c.shape.size(c.footage), c.size);
  }
}

TEST(FilmShape, ShapeAndLabelOfAFrame) {
  EXPECT_EQ(FilmShape::of(1920, 1080), FilmShape::wide);
  // 1000 / 1010 is about 0.99, close enough to count as square, while 2048 / 858 is about 2.39 and
  // matches no shape.
  EXPECT_EQ(FilmShape::of(1000, 1010), FilmShape::square);
  EXPECT_EQ(FilmShape::of(2048, 858), std::nullopt);
  EXPECT_EQ(FilmShape::of(0, 1080), std::nullopt);
  // Known ratios match with some slack: 2560 / 1080 is 2.37 but reads 2.39:1. Others are written
  // to two decimals with the shorter side as 1, so 4096 / 2160 becomes 1.90:1. A zero side gives
  // empty text.
  const std::pair<FrameSize, const char*> labels[] = {
      {{1920, 1080}, "16:9"}, {{1440, 1080}, "4:3"},    {{4096, 2160}, "1.90:1"}, {{1000, 3000}, "1:3.00"},
      {{0, 1080}, ""},        {{1080, 1350}, "4:5"},    {{2048, 858}, "2.39:1"},  {{2560, 1080}, "2.39:1"},
      {{2800, 1200}, "21:9"}, {{1998, 1080}, "1.85:1"}, {{1080, 1920}, "9:16"}};
  for (auto [size, label] : labels) {
    SCOPED_TRACE(label);
    EXPECT_EQ(FilmShape::label(size.width, size.height), label);
  }
}

TEST(FrameFill, CoverAndSharp) {
  // A 16:9 source in a 9:16 frame fits by width; filling needs 16/9 squared.
  EXPECT_NEAR(FrameFill::cover({1920, 1080}, {1080, 1920}), (16.0 / 9) * (16.0 / 9), 1e-12);
  // Fitting scales this source by 1080 / 1920. The sharp limit is the inverse, 1.78, at which one
  // source pixel covers one frame pixel.
  EXPECT_NEAR(FrameFill::sharp({1920, 1080}, {1080, 1920}), 1920.0 / 1080, 1e-12);
  EXPECT_EQ(FrameFill::cover({1920, 1080}, {1920, 1080}), 1.0);
  EXPECT_EQ(FrameFill::sharp({3840, 2160}, {1920, 1080}), 2.0);
  // Sizes below 1 count as 1 rather than dividing by zero.
  EXPECT_EQ(FrameFill::cover({0, 0}, {0, -3}), 1.0);
  // The source counts as 1 by 1 and fits at scale 10, so its limit is 1 / 10.
  EXPECT_EQ(FrameFill::sharp({0, 0}, {10, 10}), 0.1);
}

TEST(FilmQuality, CasesTextsAndDefault) {
  std::vector<std::string> raw, labels;
  for (FilmQuality q : FilmQuality::allCases) {
    raw.emplace_back(q.rawValue());
    labels.emplace_back(q.label());
    EXPECT_EQ(decode<FilmQuality>(encode(q)), q);
  }
  // The order matters too: cases run from the fastest to the best.
  EXPECT_EQ(raw, (std::vector<std::string>{"fastest", "faster", "balanced", "best"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"Fastest", "Faster", "Balanced", "Best"}));
  EXPECT_EQ(FilmQuality(FilmQuality::faster).detail(),
            "The editor thinks less while it cuts, and made shots come back sooner. Good for a quick cut.");
  EXPECT_THROW(decodeText<FilmQuality>(R"("Best")"), KorvessanError);
  // A choice that was never made reads as balanced.
  EXPECT_EQ(speedAndQuality(std::nullopt), FilmQuality::balanced);
  EXPECT_EQ(speedAndQuality(FilmQuality::best), FilmQuality::best);
}

TEST(FilmShape, HashesByCase) {
  // Equal cases must hash alike however they were made, whether from a constant or from text.
  EXPECT_EQ(hashValue(FilmShape(FilmShape::tall)), hashValue(decodeText<FilmShape>(R"("9:16")")));
  EXPECT_NE(hashValue(FilmShape(FilmShape::tall)), hashValue(FilmShape(FilmShape::wide)));
  EXPECT_NE(hashValue(FilmQuality(FilmQuality::best)), hashValue(FilmQuality(FilmQuality::fastest)));
}
