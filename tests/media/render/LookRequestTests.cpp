#include "core/KorvessanError.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/render/LookRequest.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/RenderWorker.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;

TEST(LookRequestSize, APictureWiderThanTheFitIsScaledAndRoundedUp) {
  const struct {
    int width, height;
    std::optional<int> fit;
    std::pair<int, int> size;
  } cases[] = {{208, 117, 208, {208, 117}},         {209, 117, 208, {208, 117}}, {320, 180, 276, {276, 156}},
               {1440, 810, 208, {208, 117}},        {100, 50, 208, {100, 50}},   {500, 1, 208, {208, 1}},
               {640, 360, std::nullopt, {640, 360}}};
  for (const auto& c : cases)
    EXPECT_EQ(LookRequest::fittedSize(c.width, c.height, c.fit), c.size) << c.width << "×" << c.height;
}

// Left half one colour, right half another, as Rec. 709 bytes.
LookRequest::Picture halves(int width, int height) {
  LookRequest::Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* q = &p.rgba[(size_t(y) * width + x) * 4];
      const bool left = x < width / 2;
      q[0] = left ? 230 : 20;
      q[1] = left ? 40 : 90;
      q[2] = left ? 10 : 200;
      q[3] = 255;
    }
  return p;
}

TEST(LookRequestDrawing, EachLookComesBackInOrderOnTheSamePixels) {
  useBuiltWorker();
  TestFolder folder;
  std::ofstream(folder / "negative.cube")
      << CubeLUT::make(17, CubeLUT::Kind::threeD, "negative", [](const CubeLUT::RGB& c) {
           return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
         }).text();
  LookSettings negative{"negative", (folder / "negative.cube").string(), 1, {}, {}, "you", std::nullopt};
  LookSettings half = negative;
  half.strength = 0;
  RenderWorker worker;
  const LookRequest::Picture in = halves(64, 16);
  auto pictures = LookRequest::draw(worker, in, 0, std::nullopt, {std::nullopt, negative, half}, 60);
  ASSERT_EQ(pictures.size(), 3u);
  for (const auto& p : pictures) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 64);
    EXPECT_EQ(p->height, 16);
  }
  // Plain and strength 0 give the picture back; the negative inverts it,
  // with the rows still from the top.
  for (size_t i = 0; i < in.rgba.size(); ++i) {
    ASSERT_NEAR(pictures[0]->rgba[i], in.rgba[i], 1) << i;
    ASSERT_NEAR(pictures[2]->rgba[i], in.rgba[i], 1) << i;
    if (i % 4 != 3) {
      ASSERT_NEAR(pictures[1]->rgba[i], 255 - in.rgba[i], 2) << i;
    }
  }

  // Fitted: each half keeps its colour, and the seam is their average.
  auto fitted = LookRequest::draw(worker, halves(400, 100), 3, 200, {std::nullopt}, 60);
  ASSERT_TRUE(fitted[0]);
  EXPECT_EQ(fitted[0]->width, 200);
  EXPECT_EQ(fitted[0]->height, 50);
  EXPECT_NEAR(fitted[0]->rgba[(25 * 200 + 10) * 4], 230, 1);
  EXPECT_NEAR(fitted[0]->rgba[(25 * 200 + 190) * 4 + 2], 200, 1);

  // A picture whose bytes don't match its size is refused before it goes.
  LookRequest::Picture wrong = in;
  wrong.rgba.pop_back();
  try {
    LookRequest::draw(worker, wrong, 0, std::nullopt, {std::nullopt}, 60);
    ADD_FAILURE() << "drew a picture of the wrong size";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "invalid_arguments");
  }
  // No looks asked: nothing drawn, and the worker still answers.
  EXPECT_TRUE(LookRequest::draw(worker, in, 0, std::nullopt, {}, 60).empty());
}

// A chain draws its looks one over the other: a negative twice is the picture again.
TEST(LookRequestDrawing, AChainDrawsItsLooksInOrder) {
  useBuiltWorker();
  TestFolder folder;
  std::ofstream(folder / "negative.cube")
      << CubeLUT::make(17, CubeLUT::Kind::threeD, "negative", [](const CubeLUT::RGB& c) {
           return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
         }).text();
  LookSettings negative{"negative", (folder / "negative.cube").string(), 1, {}, {}, "you", std::nullopt};
  RenderWorker worker;
  const LookRequest::Picture in = halves(64, 16);
  auto pictures = LookRequest::drawChains(worker, in, 0, std::nullopt, {{}, {negative}, {negative, negative}}, 60);
  ASSERT_EQ(pictures.size(), 3u);
  for (const auto& p : pictures) ASSERT_TRUE(p);
  for (size_t i = 0; i < in.rgba.size(); ++i) {
    ASSERT_NEAR(pictures[0]->rgba[i], in.rgba[i], 1) << i;
    ASSERT_NEAR(pictures[2]->rgba[i], in.rgba[i], 3) << i;
    if (i % 4 != 3) {
      ASSERT_NEAR(pictures[1]->rgba[i], 255 - in.rgba[i], 2) << i;
    }
  }
}

}  // namespace
}  // namespace korvessan
