// A graphic's words as values: what each slot shows, how the graphic is
// named, the check of the director's words, the name rule and the JSON form.

#include "core/assets/Graphics.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

Graphic graphic(std::vector<GraphicWord> words, std::map<std::string, std::string> director = {}) {
  Graphic g;
  g.name = "lower-third";
  g.folder = "/films/F.korvessan/Editor/Graphics/lower-third";
  g.duration = 4;
  g.words = std::move(words);
  g.directorWords = std::move(director);
  g.updatedAt = 10;
  return g;
}

KorvessanError failureOf(const Graphic& g, const std::map<std::string, std::string>& words) {
  try {
    g.validateDirectorWords(words);
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "expected the words to be refused";
  return {};
}

TEST(Graphics, TheDirectorsTextWinsSlotBySlot) {
  Graphic g = graphic({{"title", "Title", "Hi", std::nullopt}, {"sub", "Subtitle", "There", std::nullopt}},
                      {{"title", "Hello"}, {"ghost", "Boo"}});
  EXPECT_EQ(g.resolvedWords(), (std::map<std::string, std::string>{{"title", "Hello"}, {"sub", "There"}}));
  EXPECT_EQ(g.text("title"), "Hello");
  EXPECT_EQ(g.text("sub"), "There");
  EXPECT_EQ(g.text("ghost"), "Boo");  // only the director's map has it
  EXPECT_EQ(g.text("nothing"), std::nullopt);
  EXPECT_EQ(g.displayName(), "Title · Hello");
  EXPECT_EQ(failureOf(g, {{"ghost", "x"}}).message(), "lower-third has no word called ghost.");

  Graphic bare = graphic({});
  bare.name = "Big_Lower-third";
  EXPECT_TRUE(bare.resolvedWords().empty());
  EXPECT_EQ(bare.displayName(), "Big_Lower-third");
  EXPECT_EQ(bare.spokenName(), "the big lower third");
}

TEST(Graphics, ReplacementsAreCountedInUserPerceivedCharacters) {
  Graphic g = graphic({{"title", "Title", "x", 12}, {"free", "Free", "y", std::nullopt}});
  const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up with a skin tone: one character
  std::string twelveEmoji;
  for (int i = 0; i < 12; ++i) twelveEmoji += emoji;
  struct Case {
    const char* what;
    std::map<std::string, std::string> words;
    const char* code;  // null: passes
  } cases[] = {
      {"twelve letters", {{"title", "abcdefghijkl"}}, nullptr},
      {"thirteen letters", {{"title", "abcdefghijklm"}}, "too_long"},
      {"twelve emoji", {{"title", twelveEmoji}}, nullptr},
      {"thirteen emoji", {{"title", twelveEmoji + emoji}}, "too_long"},
      {"an e with a combining accent", {{"title", "abcdefghijke\xCC\x81"}}, nullptr},
      {"no limit", {{"free", std::string(500, 'a')}}, nullptr},
      {"an empty text", {{"title", ""}}, nullptr},
      {"nothing at all", {}, nullptr},
      {"an unknown key", {{"other", "a"}}, "unknown_word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.code) {
      EXPECT_NO_THROW(g.validateDirectorWords(c.words));
      continue;
    }
    KorvessanError e = failureOf(g, c.words);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_FALSE(e.index.has_value());
    if (std::string(c.code) == "too_long") {
      EXPECT_EQ(e.message(), "Title can be 12 characters at most.");
    }
  }
}

TEST(Graphics, NamesAreLowerCaseLettersDigitsHyphensAndUnderscores) {
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"title", true},
      {"lower-third", true},
      {"captions-4", true},
      {"4k", true},
      {"a_b", true},
      {std::string(64, 'a'), true},
      {"", false},
      {"Title", false},
      {"-title", false},
      {"_title", false},
      {"a b", false},
      {"caf\xC3\xA9", false},
      {std::string(65, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Graphic::isValidName(c.name), c.valid);
  }
}

TEST(Graphics, JSONLeavesAbsentFieldsOutAndNeedsTheRequiredOnes) {
  Graphic g = graphic({{"title", "Title", "Hi", std::nullopt}});
  JSONValue encoded = encode(g);
  for (const char* key : {"directorChangedAt", "assetID", "noteID", "render"}) EXPECT_FALSE(encoded.contains(key));
  EXPECT_FALSE(encoded["words"][0].contains("maxLength"));
  EXPECT_EQ(decode<Graphic>(encoded), g);

  g.render = GraphicRender{"/r/t.mov", "abc", MediaTime(4, 1), 1920, 1080, FrameRate(30, 1), 120, 99, 5.5};
  g.assetID = "asset-1";
  g.directorChangedAt = 3;
  EXPECT_EQ(decode<Graphic>(encode(g)), g);
  EXPECT_EQ(std::hash<Graphic>{}(decode<Graphic>(encode(g))), std::hash<Graphic>{}(g));

  for (const char* key : {"updatedAt", "directorWords"}) {
    SCOPED_TRACE(key);
    JSONValue broken = encode(g);
    broken.erase(key);
    EXPECT_THROW(decode<Graphic>(broken), KorvessanError);
  }
  for (const char* key :
       {"path", "hash", "duration", "width", "height", "frameRate", "frames", "fileSize", "modifiedAt"}) {
    SCOPED_TRACE(key);
    JSONValue broken = encode(*g.render);
    broken.erase(key);
    EXPECT_THROW(decode<GraphicRender>(broken), KorvessanError);
  }
}

}  // namespace
}  // namespace korvessan
