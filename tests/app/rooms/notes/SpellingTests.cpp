// A note's spelling against the desktop's own spelling library and its US
// English dictionary: what is marked, what is guessed, and what is never
// asked about (a mention's name, a take, a time, a path, the word being typed).
#include "app/pieces/Spelling.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using Spelling::Word;

namespace {

QString marked(const QString& text, const std::vector<Word>& words) {
  QStringList out;
  for (const Word& w : words) out << text.mid(w.start, w.length);
  return out.join(u'|');
}

TEST(NoteSpelling, TheDictionaryFindsAMisspeltWordAndGuessesIt) {
  const SpellDictionary english(QStringLiteral("en_US"));
  ASSERT_TRUE(english.available()) << "no US English dictionary (hunspell-en-us)";
  EXPECT_EQ(english.language(), "en_US");
  EXPECT_TRUE(english.misspelt("pauze"));
  const QStringList guesses = english.suggestions("pauze", 5);
  EXPECT_TRUE(guesses.contains("pause")) << guesses.join(", ").toStdString();
  EXPECT_LE(guesses.size(), 5);
  for (const char* word : {"Tighten", "longer", "she\u2019s", "it's"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(english.misspelt(QString::fromUtf8(word)));
  }
  // A language the desktop has no list for knows nothing and marks nothing.
  const SpellDictionary none(QStringLiteral("zz_ZZ"));
  EXPECT_FALSE(none.available());
  EXPECT_FALSE(none.misspelt("pauze"));
  EXPECT_TRUE(none.suggestions("pauze", 5).isEmpty());
}

TEST(NoteSpelling, OnlyTheNotesOwnWordsAreMarked) {
  const SpellDictionary english(QStringLiteral("en_US"));
  ASSERT_TRUE(english.available());
  const std::vector<LibraryEntry> candidates = {{"lib-1", "Wyde Shott", "move", "", "", ""}};
  const std::vector<std::string> names = {"Wyde Shott"};
  struct Case {
    const char* what;
    QString text;
    int typing;
    QString marked;
  };
  const std::vector<Case> cases = {
      {"a misspelt word", "Tighten the pauze.", -1, "pauze"},
      {"words spelt right", "Hold the wide a beat longer, it\u2019s slow.", -1, ""},
      {"a mention's name", "Use @Wyde Shott and the pauze", -1, "pauze"},
      {"a word after an @", "@Wydee", -1, ""},
      {"takes and times", "12A at 0:12, then 2B", -1, ""},
      {"a path and an address", "/tmp/pauze.mov or me@pauze.org", -1, ""},
      {"the word being typed", "the pauze", 9, ""},
      {"a word typed past", "the pauze ", 10, "pauze"},
      {"the word the caret stands in", "the pauze now", 6, ""},
      {"both words apart", "teh pauze", -1, "teh|pauze"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Mentions::Found> mentions = Mentions::found(c.text, candidates, names);
    EXPECT_EQ(marked(c.text, Spelling::misspelt(c.text, mentions, english, c.typing)), c.marked);
  }
}

}  // namespace
