/*
 * Runs sample sentences through three text helpers and compares each answer with one written by
 * hand. The first two tests walk tables, one for the suggested note kind and one for the praise
 * check, and print the text of a failing row. The last pins how text is split into words, with the
 * splitter's flag both ways.
 */
#include "app/rooms/notes/NoteWords.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

TEST(KindSuggester, CountsCueWordsAndBreaksTiesByTableOrder) {
  struct Case {
    const char* text;
    std::optional<NoteKind> kind;
  };
  const Case cases[] = {
      {"too loud", std::nullopt},                              // two words
      {"the music is too loud here", NoteKind::sound},         // two hits
      {"hold the shot longer", NoteKind::pace},                // pace 1, picture 1: pace comes first
      {"feel feel the sky", NoteKind::feeling},                // repeats count
      {"It's TOO Dark!!", NoteKind::picture},                  // "it", "s", "too", "dark"
      {"nothing to see here at all", std::nullopt},            // no cue word
      {"3rd beat drags", NoteKind::pace},                      // digits stay inside words
      {"Die Musik ist zu laut, ÉCOUTE le son", std::nullopt},  // lowercased, no English cue
      {"a warm, warm scène with music", NoteKind::feeling},
  };
  // Both sides are optionals, so no suggestion is a checked answer too: a kind found where the
  // table has nullopt fails.
  for (const auto& c : cases) EXPECT_EQ(KindSuggester::suggest(c.text), c.kind) << c.text;
}

TEST(ReactionDetector, PraiseWithoutAQuestionOrAnAsk) {
  struct Case {
    const char* text;
    bool reaction;
  };
  const Case cases[] = {
      {"Love it", true},
      {"Love it?", false},
      {"love it but cut the end", false},
      {"wow", true},
      {"great great great great great great great great great great great great great", false},  // 13 words
      {"", false},
      {"loved take2", true},  // digits split: "loved", "take"
      {"lovelier", false},
      {"great cutting", true},  // whole words only
      {"Gorgeous. Could be shorter", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReactionDetector::isReaction(c.text), c.reaction) << c.text;
}

TEST(NoteWords, TheTwoSeparatorRules) {
  // With true the digit belongs to the word and take2 stays whole; with false it ends the word and
  // take is left. The apostrophe splits either way, and Å is lowercased although it isn't ASCII.
  EXPECT_EQ(NoteWords::words("don't take2 ÅSA", true), (std::vector<std::string>{"don", "t", "take2", "åsa"}));
  EXPECT_EQ(NoteWords::words("don't take2 ÅSA", false), (std::vector<std::string>{"don", "t", "take", "åsa"}));
  EXPECT_TRUE(NoteWords::words(" ,;  ", true).empty());
}

}  // namespace
