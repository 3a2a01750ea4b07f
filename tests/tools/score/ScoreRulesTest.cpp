// The score card's text rule and the comparison of two cards, as tables.

#include "tools/score/ScoreCard.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Any run of characters that are neither letters nor numbers becomes one space, and none is left
// at the ends, so a comma with two spaces gives a single gap. An apostrophe splits a word in two,
// and accented capitals are lowercased too.
TEST(ScoreRules, TextIsComparedAsLowercaseLettersAndNumbers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hello,  World!", "hello world"},
      {"we're home!", "we re home"},
      {"We're home", "we re home"},
      {"?!…", ""},
      {"Café 24", "café 24"},
      {"  ", ""},
      {"ÉTÉ—été", "été été"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ScoreCard::normalized(text), expected);
  }
}

TEST(ScoreRules, OnlyMeasuresThatGotWorseAreListedInNameOrder) {
  struct Case {
    JSONValue before, after;
    std::vector<std::string> lines;
  };
  auto m = [](JSONValue measures) { return JSONValue{{"measures", std::move(measures)}}; };
  // What counts as worse depends on the measure: jumpCuts by rising, sameMaterial by falling.
  // spend has some leeway, so 1 to 1.25 passes and 1 to 1.26 is listed. A measure with no earlier
  // value has nothing to be compared with, and a card of the wrong shape gives no lines instead of
  // an error. In the row with three measures the later card names jumpCuts first, yet the lines
  // come out by name.
  const std::vector<Case> cases = {
      {m({{"jumpCuts", 2}}), m({{"jumpCuts", 3}}), {"jumpCuts went from 2 to 3"}},
      {m({{"sameMaterial", 0.8}}), m({{"sameMaterial", 0.65}}), {"sameMaterial went from 0.8 to 0.65"}},
      {m({{"sameMaterial", 0.8}}), m({{"sameMaterial", 0.9}}), {}},
      {m({{"spend", 1}}), m({{"spend", 1.25}}), {}},
      {m({{"spend", 1}}), m({{"spend", 1.26}}), {"spend went from 1 to 1.26"}},
      {m({{"lengthOffSeconds", 0}}), m({{"lengthOffSeconds", 0.5}}), {"lengthOffSeconds went from 0 to 0.5"}},
      {m({{"jumpCuts", 2}}), m({{"jumpCuts", 2}}), {}},
      {m(JSONValue::object()), m({{"tokens", 10}}), {}},
      {m({{"cutPointRecall", 1}, {"cutsInsideWords", 0}, {"jumpCuts", 0}}),
       m({{"jumpCuts", 1}, {"cutsInsideWords", 1}, {"cutPointRecall", 0.5}}),
       {"cutPointRecall went from 1 to 0.5", "cutsInsideWords went from 0 to 1", "jumpCuts went from 0 to 1"}},
      {JSONValue{{"measures", 3}}, m({{"jumpCuts", 3}}), {}},
      {m({{"jumpCuts", 2}}), JSONValue::array(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.dump() + " → " + c.after.dump());
    EXPECT_EQ(Bench::worse(c.before, c.after), c.lines);
  }
}

}  // namespace
}  // namespace korvessan::testing
