/*
 * Checks how a graphic's JSON is decoded and written, how PNG bytes become pixels, and how a
 * finished movie gets its final name. The decoder tests feed in literal JSON and expect a
 * GraphicDecodingError when a required part is missing or has the wrong type, while optional parts
 * may be absent. The tests share no state, and those that need files work in a TestFolder of their
 * own.
 */
#include "media/graphics/GraphicMessages.hpp"

#include "media/graphics/GraphicMaker.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace korvessan;
using korvessan::testing::TestFolder;

TEST(GraphicMessages, DeclarationsDecodeStrictlyAndSortByKey) {
  auto d = GraphicMessages::declaration(
      R"({"duration": 4, "words": {"b": {"label": "B", "text": "x", "max": 12.9}, "a": {"label": "A", "text": "y"},
          "C": {"label": "C", "text": "z", "max": null}}, "extra": 1})");
  EXPECT_EQ(d.duration, 4);
  ASSERT_EQ(d.words.size(), 3u);
  // Keys sort by byte value, not by their order in the JSON, so the capital C (0x43) comes before
  // a (0x61).
  EXPECT_EQ(d.words[0].key, "C");
  EXPECT_EQ(d.words[1].key, "a");
  EXPECT_EQ(d.words[2].key, "b");
  // A fractional limit is cut, not rounded: 12.9 gives 12.
  EXPECT_EQ(d.words[2].maxLength, 12);
  EXPECT_FALSE(d.words[0].maxLength);
  // 1e30 fits no integer type, so it counts as no limit instead of overflowing or failing the
  // whole declaration.
  EXPECT_FALSE(
      GraphicMessages::declaration(R"({"duration": 1, "words": {"a": {"label": "A", "text": "t", "max": 1e30}}})")
          .words[0]
          .maxLength);
  EXPECT_TRUE(GraphicMessages::declaration(R"({"duration": 4, "words": {}})").words.empty());
  for (std::string bad :
       {R"({"duration": 4, "words": {"a": {"label": "A"}}})", R"({"words": {}})", R"({"duration": "4", "words": {}})",
        R"({"duration": null, "words": {}})", "not json", "[]"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(GraphicMessages::declaration(bad), GraphicDecodingError);
  }
}

TEST(GraphicMessages, ReportsAndInspectionsDecodeTheirOptionalParts) {
  auto r = GraphicMessages::report(
      R"({"errors": [{"message": "m", "source": "", "line": 0, "column": 3}], "consoleErrors": [], "internet": []})");
  ASSERT_EQ(r.errors.size(), 1u);
  // Zero is a real value here and must not be taken for a missing line.
  EXPECT_EQ(r.errors[0].line, 0);
  // Unlike a word's max, a fractional line is refused, not cut.
  EXPECT_THROW(
      GraphicMessages::report(
          R"({"errors": [{"message": "m", "source": "", "line": 12.5, "column": 3}], "consoleErrors": [], "internet": []})"),
      GraphicDecodingError);
  EXPECT_THROW(GraphicMessages::report("{}"), GraphicDecodingError);
  auto in = GraphicMessages::inspection(
      R"({"width": 100, "height": 50, "texts": [{"text": "Hi", "x": 1, "y": 2, "width": 3, "height": 4,
          "fontSize": 24, "color": [255, 255, 255, 1]}]})");
  ASSERT_EQ(in.texts.size(), 1u);
  EXPECT_FALSE(in.texts[0].word);
  EXPECT_FALSE(in.texts[0].backing);
  EXPECT_FALSE(in.texts[0].overflow);
}

TEST(GraphicMessages, TimesAreWrittenAsNumbersThatReadBack) {
  EXPECT_EQ(GraphicMessages::number(0), "0.0");
  EXPECT_EQ(GraphicMessages::number(0.5), "0.5");
  EXPECT_EQ(GraphicMessages::number(1.0), "1.0");
  // This needs all 17 significant digits; with fewer, the text would read back as a different
  // double.
  EXPECT_EQ(GraphicMessages::number(31.0 / 30), "1.0333333333333334");
  EXPECT_EQ(GraphicMessages::number(1e-05), "1e-05");
  EXPECT_EQ(GraphicMessages::words({}), "{}");
  // Keys come out in alphabetical order without spaces, though the arguments run width, height,
  // seed.
  EXPECT_EQ(GraphicMessages::setup(2, 1, 7, {{"b", "x"}}), R"({"height":1,"seed":7,"width":2,"words":{"b":"x"}})");
}

TEST(GraphicMessages, APNGBecomesPremultipliedBGRAScaledNearest) {
  TestFolder folder;
  PixelImage p;
  p.width = 2;
  p.height = 1;
  p.bands = 4;
  // Straight RGBA: an opaque red pixel, then a green one with alpha 0. Premultiplying turns that
  // green into 255 · 0 / 255 = 0, so the second pixel comes back as four zeros.
  p.pixels = {255, 0, 0, 255, 0, 255, 0, 0};
  MediaInspector::writePNG(p, folder / "two.png");
  std::ifstream in(folder / "two.png", std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = GraphicImage::fromPNG(png, 2, 1);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));
  auto doubled = GraphicImage::fromPNG(png, 4, 2);
  EXPECT_EQ(doubled.bytes.size(), 32u);
  EXPECT_EQ(doubled.bytes[4 * 1 + 2], 255);  // the second pixel is still the left one's red
  // Byte 11 is the alpha of x = 2, the first column taken from the see-through right pixel;
  // blending would have left something between 0 and 255.
  EXPECT_EQ(doubled.bytes[4 * 2 + 3], 0);
  try {
    GraphicImage::fromPNG("not a picture", 2, 1);
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "Couldn't read the graphic's frame.");
  }
}

TEST(GraphicMaker, AMovieNeverReplacesOneAlreadyInPlace) {
  TestFolder folder;
  std::ofstream(folder / "first.mov") << "first";
  std::ofstream(folder / ".second.mov") << "second";
  // The name is taken, so the older movie stays, the newcomer is deleted and no error is thrown.
  GraphicMaker::moveIntoPlace(folder / ".second.mov", folder / "first.mov");
  std::ifstream in(folder / "first.mov");
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "first");
  EXPECT_FALSE(fs::exists(folder / ".second.mov"));
  std::ofstream(folder / ".third.mov") << "third";
  GraphicMaker::moveIntoPlace(folder / ".third.mov", folder / "third.mov");
  EXPECT_TRUE(fs::exists(folder / "third.mov"));
}
