// The note field's mention rules over UTF-16 positions: the token at the
// caret, what is offered for it, the library search and the mentions found.
#include "app/pieces/Mentions.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

LibraryEntry entry(std::string name, std::string kind, std::string summary = "") {
  return {"lib-" + name, std::move(name), std::move(kind), std::move(summary), "", ""};
}

FootageName footage(std::string name, FootageName::Kind kind, std::string summary = "") {
  FootageName f;
  f.id = "f:" + name;
  f.name = std::move(name);
  f.kind = kind;
  f.summary = std::move(summary);
  return f;
}

class LibraryFixture : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = LibraryModel::shared().entries();
    LibraryModel::shared().setEntries({entry("Dissolve", "transition", "Soft blend"), entry("Push In", "move"),
                                       entry("Film Grain", "effect"), entry("Rain", "sound", "Light rain"),
                                       entry("Scene Wipe", "transition")});
  }
  void TearDown() override { LibraryModel::shared().setEntries(saved_); }
  std::vector<LibraryEntry> saved_;
};

TEST(MentionToken, FindsTheTokenEndingAtTheCaret) {
  struct Case {
    QString text;
    int caret;
    std::optional<MentionToken::Token> token;
  };
  const QString e = QString::fromUtf8("é");
  const QString emoji = QString::fromUtf8("🎬");
  const std::vector<Case> cases = {
      {"@", 1, MentionToken::Token{0, 1, ""}},
      {"see @sce", 8, MentionToken::Token{4, 4, "sce"}},
      {"see @scene 1", 12, MentionToken::Token{4, 8, "scene 1"}},  // spaces stay in the query
      {"see @scene 1", 7, MentionToken::Token{4, 3, "sc"}},        // only up to the caret
      {"(@dis", 5, MentionToken::Token{1, 4, "dis"}},              // after punctuation
      {"mail me@dis", 11, std::nullopt},                           // after a letter
      {"take 3@dis", 10, std::nullopt},                            // after a digit
      {e + "@x", 3, std::nullopt},                                 // after an accented letter
      {emoji + "@x", 4, MentionToken::Token{2, 2, "x"}},           // a surrogate pair is no letter
      {"@sc\nene", 8, std::nullopt},                               // a line feed ends the search
      {"@sc\rx", 5, MentionToken::Token{0, 5, "sc\rx"}},           // a carriage return doesn't
      {"@a" + QString(QChar(0x2028)) + "b", 4, MentionToken::Token{0, 4, "a" + QString(QChar(0x2028)) + "b"}},
      {"e" + QString(QChar(0x0301)) + "@x", 4, std::nullopt},  // after a combining mark
      {"-@x", 3, MentionToken::Token{1, 2, "x"}},
      {"_@x", 3, MentionToken::Token{1, 2, "x"}},
      {"@one\n@two", 9, MentionToken::Token{5, 4, "two"}},
      {"@" + QString(31, 'a'), 32, MentionToken::Token{0, 32, QString(31, 'a')}},  // 32 units back
      {"@" + QString(32, 'a'), 33, std::nullopt},                                  // 33: too far
      {"no at here", 10, std::nullopt},
      {"@x", 3, std::nullopt},  // past the end
      {"@x", -1, std::nullopt},
      {"@x", 0, std::nullopt},  // nothing before the caret
  };
  for (const auto& c : cases)
    EXPECT_EQ(MentionToken::find(c.text, c.caret), c.token) << c.text.toStdString() << " " << c.caret;
  EXPECT_EQ(MentionToken::caret(3, "abc"), 3);
  EXPECT_EQ(MentionToken::caret(4, "abc"), std::nullopt);
}

TEST(MentionToken, OffersAtMostSixAndNothingForAWholeName) {
  std::vector<LibraryEntry> results;
  for (int i = 0; i < 9; ++i) results.push_back(entry("Scene " + std::to_string(i + 1), "scene"));
  results.push_back(entry("Scenery", "image"));
  const auto names = [](const std::vector<LibraryEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.name);
    return out;
  };
  using V = std::vector<std::string>;
  // One open word: the results as given, cut at six.
  EXPECT_EQ(names(MentionToken::offer("sce", results)),
            (V{"Scene 1", "Scene 2", "Scene 3", "Scene 4", "Scene 5", "Scene 6"}));
  EXPECT_EQ(MentionToken::offer("", results).size(), 6u);
  // Words with a space: only names that begin with the query.
  EXPECT_EQ(names(MentionToken::offer("Scene 7", results)), (V{"Scene 7"}));
  EXPECT_EQ(names(MentionToken::offer("scene ", results)).size(), 6u);
  // A whole name and a space: nothing, whatever the case.
  EXPECT_TRUE(MentionToken::offer("scene 7 ", results).empty());
  EXPECT_TRUE(MentionToken::offer("SCENERY ", results).empty());
  // A name no result begins with.
  EXPECT_TRUE(MentionToken::offer("rain ", results).empty());
  // Only spaces and tabs are trimmed: a line break stays in the query.
  EXPECT_EQ(names(MentionToken::offer("scenery\t ", results)), (V{}));
  EXPECT_TRUE(MentionToken::offer("scenery \n", results).empty());
  EXPECT_EQ(names(MentionToken::offer("SCENE 1", results)), names(MentionToken::offer("scene 1", results)));
}

TEST_F(LibraryFixture, SearchPutsFootageFirstAndPrefixMatchesAhead) {
  const std::vector<FootageName> film = {footage("Scene 12", FootageName::Kind::scene, "The kitchen"),
                                         footage("12A", FootageName::Kind::setup),
                                         footage("12A Take 3", FootageName::Kind::take)};
  const auto names = [](const std::vector<LibraryEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.name);
    return out;
  };
  using V = std::vector<std::string>;
  auto& library = LibraryModel::shared();
  // Nothing typed: the library's cards, then the film's names.
  EXPECT_EQ(names(library.search("  ", std::nullopt, film)),
            (V{"Dissolve", "Push In", "Film Grain", "Rain", "Scene Wipe", "Scene 12", "12A", "12A Take 3"}));
  // "rain" is in "Film Grain" and in "Rain"'s name; Rain begins with it.
  EXPECT_EQ(names(library.search("RAIN", std::nullopt, film)), (V{"Rain", "Film Grain"}));
  // Every word, anywhere in name, summary and kind.
  EXPECT_EQ(names(library.search("soft transition", std::nullopt, film)), (V{"Dissolve"}));
  EXPECT_EQ(names(library.search("kitchen", std::nullopt, film)), (V{"Scene 12"}));
  EXPECT_EQ(names(library.search("scene", std::nullopt, film)), (V{"Scene 12", "Scene Wipe"}));
  EXPECT_EQ(names(library.search("", std::string("transition"), {})), (V{"Dissolve", "Scene Wipe"}));
  // A footage name without a summary reads as its kind, with its symbol.
  const LibraryEntry take = FootageEntry::entry(film[2]);
  EXPECT_EQ(take.summary, "Take");
  EXPECT_EQ(take.icon, "play.rectangle");
  EXPECT_EQ(FootageEntry::entry(film[0]).icon, "film");
  EXPECT_EQ(FootageEntry::entry(film[1]).icon, "video");
}

TEST_F(LibraryFixture, FoundMentionsAreTheCataloguesInUtf16Positions) {
  const std::vector<FootageName> film = {footage("Scene 12", FootageName::Kind::scene),
                                         footage("Café", FootageName::Kind::setup)};
  struct Case {
    QString text;
    std::vector<std::tuple<std::string, int, int>> found;  // name, start, length
  };
  const std::vector<Case> cases = {
      {"no mention", {}},
      {"@scene 12 then @Dissolve", {{"Scene 12", 0, 9}, {"Dissolve", 15, 9}}},
      {QString::fromUtf8("🎬🎬 @Café, é @Rain"), {{"Café", 5, 5}, {"Rain", 14, 5}}},
      {QString::fromUtf8("é@Rain @Rainy @Rain9 @Rain"), {{"Rain", 21, 5}}},  // letters touch the first three
      {"@Scene Wipe and @Scene 12", {{"Scene Wipe", 0, 11}, {"Scene 12", 16, 9}}},
      {"@Rain\n@Rain", {{"Rain", 0, 5}, {"Rain", 6, 5}}},  // named twice, found twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto found = Mentions::found(c.text, film);
    ASSERT_EQ(found.size(), c.found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].entry.name, std::get<0>(c.found[i]));
      EXPECT_EQ(found[i].start, std::get<1>(c.found[i]));
      EXPECT_EQ(found[i].length, std::get<2>(c.found[i]));
    }
  }
}

TEST(Mentions, IconsByKind) {
  const std::vector<std::pair<std::string, const char*>> table = {{"transition", "rectangle.2.swap"},
                                                                  {"move", "camera.viewfinder"},
                                                                  {"effect", "camera.filters"},
                                                                  {"music", "music.note"},
                                                                  {"sound", "waveform"},
                                                                  {"image", "photo"},
                                                                  {"scene", "film"},
                                                                  {"setup", "video"},
                                                                  {"take", "play.rectangle"},
                                                                  {"technique", "play.rectangle"}};
  for (const auto& [kind, icon] : table) EXPECT_EQ(Mentions::icon(kind), icon) << kind;
}

}  // namespace
