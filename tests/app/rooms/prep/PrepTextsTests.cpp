// The writer's notes as blocks, and which choice of a row's question is
// marked and sent.
#include "app/pieces/PrepTexts.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using WritersNotes::Block;

namespace {

// Each case gives a whole note text and the exact block list it must become. A block is compared
// by its heading flag and its text, so a heading wrongly read as a paragraph fails even when the
// words are right.
TEST(WritersNotes, PiecesBetweenBlankLinesBecomeHeadingsAndParagraphs) {
  struct Case {
    const char* name;
    std::string notes;
    std::vector<Block> blocks;
  };
  // Emphasis marks are taken out as pairs read from the left: "***bold***" loses "**" on either
  // side and keeps one star each, giving "*bold*". A bullet needs a space after its mark, so "-d"
  // stays as written while "- b" becomes "• b". Extra line feeds make no empty block.
  const Case cases[] = {
      {"nothing", "", {}},
      {"only white space", " \n\n\t\n \n", {}},
      {"a heading and its paragraph",
       "## Tone\nQuiet, close.\nNo music.",
       {{true, "Tone"}, {false, "Quiet, close.\nNo music."}}},
      {"no space after the marks", "##Tone", {{true, "Tone"}}},
      {"only marks: an empty heading", "###\nText", {{true, ""}, {false, "Text"}}},
      {"a later # line stays in the paragraph", "First\n# not a heading", {{false, "First\n# not a heading"}}},
      {"a line of spaces doesn't part paragraphs", "One\n   \nTwo", {{false, "One\nTwo"}}},
      {"a blank line does", "One\n\nTwo", {{false, "One"}, {false, "Two"}}},
      {"bullets, indented or not", "  * a\n- b\n+ c\n-d", {{false, "\u2022 a\n\u2022 b\n\u2022 c\n-d"}}},
      {"emphasis marks go from the left", "***bold*** __under__ `code`", {{false, "*bold* under code"}}},
      {"a bullet whose marks go", "* **Key** line", {{false, "\u2022 Key line"}}},
      {"three line feeds", "A\n\n\nB", {{false, "A"}, {false, "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WritersNotes::blocks(c.notes), c.blocks);
  }
}

// The two functions part company when nothing is recommended: picked() returns nothing, so no
// choice looks decided, while answer() still falls back to the first choice, "a". Only an empty
// list leaves answer() with nothing to send.
TEST(RowQuestions, TheClickThenTheRecommendedThenTheFirst) {
  using Choices = std::vector<PrepQuestion::Choice>;
  // Two choices carry the recommended flag, so the result "b" shows that list order settles a tie.
  const Choices twoRecommended = {
      {"a", "A", std::nullopt, false}, {"b", "B", std::nullopt, true}, {"c", "C", std::nullopt, true}};
  // An unset flag and an explicit false must both count as not recommended.
  const Choices noneRecommended = {{"a", "A", std::nullopt, std::nullopt}, {"b", "B", std::nullopt, false}};
  struct Case {
    const char* name;
    Choices choices;
    std::optional<std::string> clicked, picked, sent;
  };
  const Case cases[] = {
      {"two recommended: the first of them", twoRecommended, std::nullopt, "b", "b"},
      {"a click wins", twoRecommended, "a", "a", "a"},
      {"none recommended: nothing marked, the first sent", noneRecommended, std::nullopt, std::nullopt, "a"},
      {"no choices: nothing sent", {}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RowQuestions::picked(c.choices, c.clicked), c.picked);
    EXPECT_EQ(RowQuestions::answer(c.choices, c.clicked), c.sent);
  }
}

}  // namespace
