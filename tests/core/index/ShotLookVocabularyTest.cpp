/*
 * Checks how ShotLook::validated turns a freely worded look into the fixed vocabulary, and that
 * the JSON schema offers that same vocabulary. The tests fill a look, validate it and compare the
 * cleaned fields. A blank description voids the whole look, so the tests of other fields start
 * from a valid description.
 */
#include "core/index/IndexRecords.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// Builds words that carry their own position, so an expected cut can be read off: numbered(3, 19)
// is "w19 w20 w21".
std::string numbered(int count, int from = 1) {
  std::string out;
  for (int i = from; i < from + count; ++i) out += (out.empty() ? "" : " ") + ("w" + std::to_string(i));
  return out;
}

ShotLook described(std::string description) {
  ShotLook look;
  look.description = std::move(description);
  return look;
}

TEST(ShotLookVocabulary, DescriptionsAreCutToEighteenWordsAtASentenceEndOrWithAFullStop) {
  // 25 words, the tenth ending a sentence.
  std::string tenth = numbered(9) + " w10. " + numbered(15, 11);
  // 25 words whose only sentence end is the second.
  std::string second = "w1 w2. " + numbered(15, 3) + " dusk, " + numbered(7, 19);
  // The dash stands between spaces and so counts as the eighteenth word. The cut removes it as
  // trailing punctuation before adding the full stop.
  std::string dash = numbered(17) + " — " + numbered(7, 19);
  // The only sentence end is word 19, past the limit, so the text is cut after w18 and given a
  // full stop.
  std::string late = numbered(18) + " w19. w20";
  // A cut goes back to a sentence end at word 10 but not to one at word 2, which would lose too
  // much; there the comma after "dusk" gives way to a full stop. Text of 18 words or fewer only
  // has its white space collapsed and gains no full stop. The ideographic space U+3000 counts as
  // blank.
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"", std::nullopt},
      {" \n\t\u3000 ", std::nullopt},
      {numbered(9) + "\n\n  " + numbered(9, 10), numbered(18)},
      {tenth, numbered(9) + " w10."},
      {second, "w1 w2. " + numbered(15, 3) + " dusk."},
      {dash, numbered(17) + " ."},
      {late, numbered(17) + " w18."},
      {numbered(17) + " «w18»! " + numbered(3, 19), numbered(17) + " «w18»!"},
      {"Wide on a kitchen.  A cat jumps.", "Wide on a kitchen. A cat jumps."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ShotLook look = described(c.in);
    // These fields are filled with usable values, so an empty result can come only from the blank
    // description.
    look.size = "wide";
    look.people = {"a woman"};
    look.flags = {"soft"};
    std::optional<ShotLook> cleaned = ShotLook::validated(look);
    if (!c.out) {
      EXPECT_FALSE(cleaned);
      continue;
    }
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->description, *c.out);
  }
}

TEST(ShotLookVocabulary, SizesAndMovementsMapThroughTheListsTheTablesAndContainedWords) {
  // "Tracking" maps to handheld but "tracking shot" to nothing, so that synonym must be the entire
  // text. Vocabulary words are also found inside longer text, even within a word: "expanding"
  // contains "pan". Case and outer spaces do not matter, and text without a match becomes absent.
  struct Case {
    std::optional<std::string> size, movement;
    std::optional<std::string> size_, movement_;
  } cases[] = {
      {" Medium Close-Up ", "Tracking", "medium", "handheld"},
      {"CU", "tracking shot", "close", std::nullopt},
      {"extreme close up", "whip pan", "close", "pan"},
      {"over the shoulder", "zoom in", std::nullopt, "push"},
      {"", "  ", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"extreme wide shot", "slow push in", "wide", "push"},
      {"MCU", "expanding", "medium", "pan"},
      {"establishing", "Locked-Off", "wide", "static"},
      {"Detail", "zoom out", "insert", "pull"},
      {"WIDE", "hand-held", "wide", "handheld"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.value_or("-") + " / " + c.movement.value_or("-"));
    ShotLook look = described("Wide on a street.");
    look.size = c.size;
    look.movement = c.movement;
    const ShotLook cleaned = *ShotLook::validated(look);
    EXPECT_EQ(cleaned.size, c.size_);
    EXPECT_EQ(cleaned.movement, c.movement_);
  }
}

TEST(ShotLookVocabulary, FlagsPeopleAndSettingAreCleaned) {
  // "dark" alone means underexposed while "a bit dark" gives nothing, yet "slightly overexposed"
  // matches because it contains a flag's own name. Results keep the order of first appearance, and
  // "Blurry" with "soft" yields one soft.
  struct Case {
    std::vector<std::string> flags, out;
  } cases[] = {
      {{"Blurry", "soft", "noisy"}, {"soft"}},
      {{"a bit dark"}, {}},
      {{"slightly overexposed"}, {"overexposed"}},
      {{"dark", " SHAKE ", "blown out", "out of focus", ""}, {"underexposed", "shaky", "overexposed", "soft"}},
      {{"underexposed", "Bright", "blur"}, {"underexposed", "overexposed", "soft"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.size());
    ShotLook look = described("Close on a hand.");
    look.flags = c.flags;
    EXPECT_EQ(ShotLook::validated(look)->flags, c.out);
  }

  ShotLook look = described("Wide on a crowd.");
  // Blank names are dropped before the limit of six is applied, so "six" still fits and "seven"
  // falls off. The repeated "four" stays, since people, unlike flags, may repeat.
  look.people = {" one ", "", "two", "three\n", "four", "four", "six", "seven"};
  look.setting = "   ";
  ShotLook cleaned = *ShotLook::validated(look);
  EXPECT_EQ(cleaned.people, (std::vector<std::string>{"one", "two", "three", "four", "four", "six"}));
  EXPECT_FALSE(cleaned.setting);
  look.setting = "  Kitchen, Dusk \n";
  EXPECT_EQ(ShotLook::validated(look)->setting, "Kitchen, Dusk");
}

TEST(ShotLookVocabulary, TheSchemaIsOneExactText) {
  // The comparison is on the serialised text, so a change to a size, movement or flag, or to the
  // order of an enum or required list, must be made here too.
  EXPECT_EQ(
      json::dump(ShotLook::jsonSchema()),
      R"({"additionalProperties":false,"properties":{"description":{"type":"string"},"flags":{"items":{"enum":["soft","shaky","overexposed","underexposed"],"type":"string"},"type":"array"},"movement":{"enum":["static","pan","tilt","push","pull","handheld"],"type":"string"},"people":{"items":{"type":"string"},"type":"array"},"setting":{"type":"string"},"size":{"enum":["wide","medium","close","insert"],"type":"string"}},"required":["description","size","movement","people","setting","flags"],"type":"object"})");
  EXPECT_TRUE(ShotLook::jsonSchema()["additionalProperties"].is_boolean());
  EXPECT_EQ(ShotLook::maxWords, 18u);
}

}  // namespace
}  // namespace korvessan
