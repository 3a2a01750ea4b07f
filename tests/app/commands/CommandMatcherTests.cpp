// Scoring a typed query against a command's text and synonyms.

#include "app/commands/CommandMatcher.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// Every row goes through one match call and the whole optional is compared, so a row pins the
// score and the hit positions together. The synonym rows expect 200 with no hits, because
// positions refer only to the text.
TEST(CommandMatcher, ScoresHitsAndFallThroughs) {
  struct Case {
    std::string name, query, text;
    std::vector<std::string> synonyms;
    std::optional<CommandMatch> want;
  };
  // The direct scores fall with the position of the hit. A word start gives 800 minus the index,
  // so "cut" at 6 gives 794; inside a word it is 500 minus the index, so "ut" at 7 gives 493. A
  // scattered match gives 300 less 10 for each character skipped: "gtc" skips two and two, hence
  // 260. Digits and other number signs count as part of a word, which is why "1" in "Scene 21"
  // scores 493 and not 793.
  const std::vector<Case> cases = {
      {"spaces only match everything equally", "   ", "Go to Cut", {}, CommandMatch{0, {}}},
      {"empty", "", "anything", {}, CommandMatch{0, {}}},
      {"at the start, any case", "Go", "Go to Cut", {}, CommandMatch{1000, {0, 1}}},
      {"after a space", "cut", "Go to Cut", {}, CommandMatch{794, {6, 7, 8}}},
      {"inside a word", "ut", "Go to Cut", {}, CommandMatch{493, {7, 8}}},
      {"in order with gaps", "gtc", "Go to Cut", {}, CommandMatch{260, {0, 3, 6}}},
      {"eleven between", "ab", "a-----------b", {}, CommandMatch{190, {0, 12}}},
      {"twelve between falls to synonyms", "ab", "a------------b", {}, std::nullopt},
      {"twelve between, a synonym", "ab", "a------------b", {"cab"}, CommandMatch{200, {}}},
      {"a synonym holds the query", "screening", "Go to Cut", {"screening"}, CommandMatch{200, {}}},
      {"the query holds a synonym", "open room", "Go to Cut", {"", "room"}, CommandMatch{200, {}}},
      {"an empty synonym never matches", "zzz", "Go to Cut", {""}, std::nullopt},
      {"a digit after a space", "1", "Go to 1st", {}, CommandMatch{794, {6}}},
      {"a digit after a digit", "1", "Scene 21", {}, CommandMatch{493, {7}}},
      {"a fraction is a number", "x", "\u00bdx", {}, CommandMatch{499, {1}}},
      {"a roman numeral is a number", "ii", "Act \u2167ii", {}, CommandMatch{495, {5, 6}}},
      {"a superscript digit is a number", "m", "5\u00b2m", {}, CommandMatch{498, {2}}},
      {"a trailing space is trimmed", "cut ", "Go to Cut", {}, CommandMatch{794, {6, 7, 8}}},
      {"composed query, decomposed text", "caf\u00e9", "Le cafe\u0301 noir", {}, CommandMatch{797, {3, 4, 5, 6}}},
      {"accents are not ignored", "cafe", "caf\u00e9", {}, std::nullopt},
      {"hits count characters, not bytes", "noir", "\u00e9t\u00e9 noir", {}, CommandMatch{796, {4, 5, 6, 7}}},
      {"a combining mark stays one character", "b", "e\u0301 b", {}, CommandMatch{798, {2}}},
      {"the first occurrence inside a word", "ac", "abcac", {}, CommandMatch{497, {3, 4}}},
      {"greedy gaps of the leftmost walk", "ad", "abcxdxd", {}, CommandMatch{270, {0, 4}}},
      {"a separator sign is one character", "sh", "General \u203a Show Films", {}, CommandMatch{790, {10, 11}}},
      {"a flag is one character", "x", "\U0001F1EB\U0001F1F7 x", {}, CommandMatch{798, {2}}},
      {"a joined family is one character",
       "b",
       "\U0001F468\u200d\U0001F469\u200d\U0001F467 b",
       {},
       CommandMatch{798, {2}}},
      {"a carriage return and line feed are one character", "b", "a\r\nb", {}, CommandMatch{798, {2}}},
      {"conjoining jamo are one character", "b", "\u1100\u1161 b", {}, CommandMatch{798, {2}}},
  };
  // The trace names the failing row, which the line number alone could not do inside a loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandMatcher::match(c.query, c.text, c.synonyms), c.want);
  }
}

// Spaces, tabs and the no-break space are stripped from both ends, while a newline stops the
// trimming and stays in the result.
TEST(CommandMatcher, TrimmingKeepsLineBreaks) {
  EXPECT_EQ(CommandMatcher::trimmed(" \t lock \u00a0"), "lock");
  EXPECT_EQ(CommandMatcher::trimmed("\nlock\n"), "\nlock\n");
}

}  // namespace
