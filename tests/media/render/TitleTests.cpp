#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/render/TitleImage.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;

// The rectangle (rows from the top) holding every covered pixel; none when empty.
struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  bool any() const { return right >= 0; }
};
Ink inkOf(const LayerImage& image) {
  Ink ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
      if (p[3] == 0) {
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << "colour outside the text at " << x << "," << y;
        continue;
      }
      EXPECT_EQ(p[0] & p[1] & p[2], 255) << "text not white at " << x << "," << y;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

TEST(TitleImage, DrawsWhiteTextInTheLowerThirdBox) {
  EXPECT_NE(titleFontFile().find("Inter"), std::string::npos) << titleFontFile();
  LayerImage title = titleImage("The Long Road Home", 1920, 1080);
  ASSERT_EQ(title.width, 1920);
  ASSERT_EQ(title.height, 1080);
  Ink ink = inkOf(title);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 192);
  EXPECT_LE(ink.right, 1728);
  EXPECT_GE(ink.top, 734);  // 734.4 to 950.4 from the top
  EXPECT_LE(ink.bottom, 950);
  EXPECT_LT(ink.left, 200);  // left-aligned

  // Far too long: cut at the last line that fits, nothing outside the box.
  std::string long_;
  for (int i = 0; i < 60; ++i) long_ += "words that wrap ";
  Ink full = inkOf(titleImage(long_, 1920, 1080));
  EXPECT_GE(full.top, 734);
  EXPECT_LE(full.bottom, 950);
  EXPECT_GE(full.left, 192);
  EXPECT_LE(full.right, 1728);
  EXPECT_GT(full.bottom - full.top, 100);  // more than one line

  // The font follows the width only: a narrow, tall canvas gets small type.
  Ink narrow = inkOf(titleImage("Tall", 200, 1000));
  ASSERT_TRUE(narrow.any());
  EXPECT_LT(narrow.bottom - narrow.top, 12);

  LayerImage empty = titleImage("", 64, 36);
  EXPECT_EQ(empty.rgba, std::vector<uint8_t>(64 * 36 * 4, 0));

  for (auto [w, h] : {std::pair<int64_t, int64_t>{0, 1080}, {1920, -1}}) {
    try {
      titleImage("x", w, h);
      ADD_FAILURE() << "drawn";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "title_failed");
      EXPECT_EQ(e.message(), "Cannot allocate title canvas.");
    }
  }
}

TEST(TitleImage, TesseractReadsTheTitleBack) {
  TestFolder folder;
  LayerImage title = titleImage("Harbour Lights", 1920, 1080);
  // The box's band, black text on white, as a greyscale picture tesseract reads.
  std::ofstream out(folder / "title.pgm", std::ios::binary);
  out << "P5\n1920 300\n255\n";
  for (size_t i = size_t(700) * 1920 * 4; i < size_t(1000) * 1920 * 4; i += 4)
    out.put(static_cast<char>(255 - title.rgba[i + 3]));
  out.close();
  // One thread: its OpenMP team spins against itself on a busy machine.
  ProgramResult r =
      runProgram({"env", "OMP_THREAD_LIMIT=1", "tesseract", (folder / "title.pgm").string(), "stdout", "--psm", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Harbour Lights"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace korvessan
