/*
 * Checks how footage is ranked by the words of a query, by meaning and by likeness, first on the
 * free functions and then on a film whose index is written by hand. The film tests store shots,
 * then search rows with a chosen text, start time and vector, so the expected score can be worked
 * out: up to 0.4 for words found plus up to 0.6 for meaning. Sentence vectors come from a words
 * file whose place KORVESSAN_RESOURCES can change. The loaded embedding is shared between tests,
 * so those that depend on where it is read from call forgetEmbedding first.
 */
#include "core/index/FootageSearch.hpp"

#include "core/directing/Dailies.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using FootageSearch::Hit;
using FootageSearch::Why;
using Words = std::vector<std::string>;

// Tokens are lower-cased, kept once each and stripped of stop words, among them "take" and
// "shots". A straight apostrophe joins its two sides, so "dog's" becomes "dogs", while a
// typographic one splits "don’t" into "don" and "t", as a hyphen does.
TEST(SearchWords, TokensStemsMatchesAndScreenLines) {
  const struct {
    const char* query;
    Words tokens;
  } queries[] = {{"The dog's SHOTS, running!", {"dogs", "running"}},
                 {"don’t", {"don", "t"}},
                 {"the take of it", {}},
                 {"red red Red", {"red"}},
                 {"x-ray", {"x", "ray"}},
                 {"'''", {}},
                 {"Café au lait, 2 cups", {"café", "au", "lait", "2", "cups"}},
                 {"", {}}};
  for (const auto& q : queries) {
    SCOPED_TRACE(q.query);
    EXPECT_EQ(FootageSearch::tokens(q.query), q.tokens);
  }
  // Pins the length of the list, so adding or removing a stop word has to be done here too.
  EXPECT_EQ(FootageSearch::stopwords().size(), 26u);

  // A doubled consonant at the end is reduced even where no ending came off, so "ball" and "balls"
  // meet at "bal". Doubled vowels stay, as in "tree" and "seeing". An ending stays when too little
  // would be left: "used" and "sing" are unchanged.
  const struct {
    const char* word;
    const char* stem;
  } stems[] = {{"running", "run"}, {"stopped", "stop"}, {"boxes", "box"}, {"cats", "cat"},  {"kiss", "kis"},
               {"kisses", "kis"},  {"ball", "bal"},     {"balls", "bal"}, {"tree", "tree"}, {"sing", "sing"},
               {"used", "used"},   {"uses", "use"},     {"Dog's", "dog"}, {"DOGS", "dog"},  {"ooo", "ooo"},
               {"café", "café"},   {"cafés", "café"},   {"", ""},         {"feed", "feed"}, {"seeing", "see"}};
  for (const auto& s : stems) {
    SCOPED_TRACE(s.word);
    EXPECT_EQ(FootageSearch::stem(s.word), s.stem);
  }

  // Words come back as the text spells them, in order of first appearance. The second "dogs" is
  // dropped as a repeat, but "DOG" stays beside "dogs" although both have the stem "dog". A
  // typographic apostrophe in the text is returned as a straight one, and "dont" finds it.
  const struct {
    const char* text;
    Words tokens;
    Words matched;
  } matches[] = {{"Two dogs ran; a DOG barked; dogs again", {"dog"}, {"dogs", "DOG"}},
                 {"Dogs ran; a DOG barked", {"dog"}, {"Dogs", "DOG"}},
                 {"“I don't know,” she said", {"dont"}, {"don't"}},
                 {"nothing here", {"dog"}, {}},
                 {"anything", {}, {}}};
  for (const auto& m : matches) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(FootageSearch::matchedWords(m.text, m.tokens), m.matched);
  }

  // Lines holding a token are shown, at most three, so "dog 4" is left out and the blank line is
  // not counted. With no match the results fit the two longest lines, the earlier one winning a
  // tie: OPEN goes before EXIT at four letters each. The second "AB" shows again because its text
  // equals a chosen line.
  const struct {
    const char* lines;
    Words tokens;
    const char* shown;
  } screens[] = {{"EXIT\nFire door\nKeep clear", {"doors"}, "Fire door"},
                 {"OPEN\nSALE TODAY\nEXIT", {"dog"}, "OPEN · SALE TODAY"},
                 {"dog 1\ndog 2\n\ndog 3\ndog 4", {"dog"}, "dog 1 · dog 2 · dog 3"},
                 {"AB\nCCC\nAB\nD", {"x"}, "AB · CCC · AB"},
                 {"\n\n", {"x"}, ""},
                 {"", {}, ""}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.lines);
    EXPECT_EQ(FootageSearch::screenLines(s.lines, s.tokens), s.shown);
  }
}

TEST(SearchMeaning, CosinesMapOntoZeroToOne) {
  // The 511 values of b are one short of a's 512: vectors of unequal length score 0 instead of
  // being compared over the part they share. A zero vector has no direction and an empty one no
  // values, and both must give 0 rather than NaN.
  std::vector<float> a(512), b(511, 1.f), zero(512, 0.f);
  for (size_t i = 0; i < a.size(); ++i) a[i] = float(std::sin(double(i)));
  EXPECT_NEAR(FootageSearch::meaning(a, a), 1, 1e-6);
  EXPECT_EQ(FootageSearch::meaning(a, b), 0);
  EXPECT_EQ(FootageSearch::meaning(a, zero), 0);
  EXPECT_EQ(FootageSearch::meaning({}, {}), 0);
  // The range runs from cosine 0.3 to 0.52 and is clamped at both ends: 0.41 is 0.11 into a width
  // of 0.22, hence 0.5, while 0.9 stays at 1 and -1 at 0.
  const struct {
    double cosine, meaning;
  } cases[] = {{0.41, 0.5}, {0.3, 0}, {-1, 0}, {0.52, 1}, {0.9, 1}, {0.355, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cosine);
    // Both vectors have length 1, so their dot product, c.cosine × 1 + 0, is the cosine itself.
    // The tolerance below covers the rounding to float.
    const std::vector<float> x{1, 0}, y{float(c.cosine), float(std::sqrt(1 - c.cosine * c.cosine))};
    EXPECT_NEAR(FootageSearch::meaning(x, y), c.meaning, 1e-5);
  }
}

TEST(SearchMeaning, TheWordsFileGivesSentencesTheirMeaning) {
  // Drops an embedding loaded by an earlier test, so the vectors below come from the words file in
  // place now.
  FootageSearch::forgetEmbedding();
  auto dog = FootageSearch::vector("a dog running on the beach");
  auto puppy = FootageSearch::vector("a puppy playing by the sea");
  auto taxes = FootageSearch::vector("a spreadsheet of quarterly taxes");
  // The vectors are optional and dereferenced below, so a missing words file has to end the test
  // here.
  ASSERT_TRUE(dog && puppy && taxes);
  EXPECT_EQ(dog->size(), 100u);
  const double near = FootageSearch::meaning(*dog, *puppy), far = FootageSearch::meaning(*dog, *taxes);
  EXPECT_GT(near, far);
  EXPECT_GT(near, 0.5);
  // An exact 0 is right because a cosine of 0.3 or less is clamped, not merely small.
  EXPECT_EQ(far, 0);
  // Trimmed text has the same vector; blank text and unknown words have none.
  EXPECT_EQ(FootageSearch::vector(" \n a dog running on the beach\t\n"), dog);
  EXPECT_FALSE(FootageSearch::vector(" \n\t "));
  EXPECT_FALSE(FootageSearch::vector("qqqzzx vvvwwxx"));
  EXPECT_TRUE(FootageSearch::vector("DOG"));
  EXPECT_EQ(FootageSearch::vector("Dog!"), FootageSearch::vector("dog"));
}

TEST(SearchMeaning, AMissingOrBrokenWordsFileLeavesTextWithoutAVectorUntilItReturns) {
  TestFolder resources;
  fs::create_directories(resources / "Words");
  {
    ScopedEnv env("KORVESSAN_RESOURCES", resources.path().string());
    // Has to follow the change of environment: an embedding already in memory would answer for
    // "dog" and hide the missing file.
    FootageSearch::forgetEmbedding();
    EXPECT_EQ(FootageSearch::wordsFile(), resources / "Words" / "words.bin");
    EXPECT_FALSE(FootageSearch::vector("dog"));
    // A file cut short is no embedding either.
    const auto real = *[] {
      // Unsets the variable just for this lambda, so wordsFile gives the usual place. The test
      // folder's path is back in force when the lambda returns, before the writes and lookups
      // below.
      ScopedEnv none("KORVESSAN_RESOURCES", std::nullopt);
      return FootageSearch::wordsFile();
    }();
    std::ifstream in(real, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the real file was read. With no bytes, size() - 1 would wrap round, and the
    // checks for a broken file would pass without testing a shortened one.
    ASSERT_GT(bytes.size(), 1000u);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the next lookup. One missing byte is enough for the file to be refused.
    std::ofstream(resources / "Words" / "words.bin", std::ios::binary) << bytes.substr(0, bytes.size() - 1);
    EXPECT_FALSE(FootageSearch::vector("dog"));
    std::ofstream(resources / "Words" / "words.bin", std::ios::binary) << "KVWORDS1";
    EXPECT_FALSE(FootageSearch::vector("dog"));
    // Each call looks again, so a file that comes back is read.
    std::ofstream(resources / "Words" / "words.bin", std::ios::binary) << bytes;
    EXPECT_TRUE(FootageSearch::vector("dog"));
  }
  // The embedding in memory came from the test folder. It is dropped once the variable is
  // restored, so this lookup and later tests read the usual file.
  FootageSearch::forgetEmbedding();
  EXPECT_TRUE(FootageSearch::vector("dog"));
}

// A film whose index the test writes through the store.
class SearchFilm : public FilmFixture {
protected:
  // The handle is returned by value, but writes made through it land in the store the fixture
  // shares with the searches.
  IndexStore index() { return store->index(); }
  // Times follow from the number: shot 1 runs from 10 to 15 and shot 3 from 30 to 35. The id joins
  // take and number, as in "take-a-1", which also settles the order of hits with equal scores.
  static Shot shot(const std::string& take, int number, std::optional<std::string> look = std::nullopt) {
    Shot s{take + "-" + std::to_string(number), take, number, number * 10.0, number * 10.0 + 5, {"/k/" + take}};
    if (look) s.look = ShotLook{*look, std::nullopt, std::nullopt, {}, std::nullopt, {}};
    return s;
  }
  // Without a vector a row can be found by its words alone, which caps its score at 0.4. The start
  // matters for screen rows, where it is matched to an on-screen item.
  static IndexSearchRow row(const Shot& s, IndexSearchRow::Kind kind, std::string text, double start = 0,
                            std::optional<std::vector<float>> vector = std::nullopt) {
    return {s.id, s.assetID, kind, std::move(text), start, std::move(vector)};
  }
  std::vector<Hit> search(std::string_view query, const Dailies* dailies = nullptr,
                          FootageSearch::Options options = {}) {
    return FootageSearch::search(query, *store, dailies, options);
  }
  // A vector whose cosine with `to` is exactly `cosine`.
  static std::vector<float> atCosine(const std::vector<float>& to, double cosine) {
    // `to` must not be all zeros nor lie along the first axis, or one of the two lengths divided
    // by here is 0.
    double norm = 0;
    for (float v : to) norm += double(v) * v;
    norm = std::sqrt(norm);
    std::vector<double> unit(to.size()), other(to.size(), 0);
    for (size_t i = 0; i < to.size(); ++i) unit[i] = to[i] / norm;
    // A unit vector across `to`: the first axis with its part along `to` taken out.
    other[0] = 1;
    // The dot product of the first axis with `unit` is just unit[0]. Subtracting that much of
    // `unit` leaves `other` at a right angle to it.
    double along = unit[0];
    double length = 0;
    for (size_t i = 0; i < to.size(); ++i) {
      other[i] -= along * unit[i];
      length += other[i] * other[i];
    }
    length = std::sqrt(length);
    std::vector<float> out(to.size());
    // With two unit vectors at right angles, c of one and √(1 − c²) of the other add up to length
    // 1, and the part along `to` is c. The sums stay in double until this cast to keep the cosine
    // close.
    for (size_t i = 0; i < to.size(); ++i)
      out[i] = float(cosine * unit[i] + std::sqrt(1 - cosine * cosine) * other[i] / length);
    return out;
  }
};

TEST_F(SearchFilm, OneWordInOneLineIsAWordsHitOfPointFour) {
  const Shot a = shot("take-a", 1), b = shot("take-b", 1, "A harbour at dawn.");
  index().replaceShots("take-a", {a}, {});
  index().replaceShots("take-b", {b}, {});
  index().replaceSearchRows("take-a", {row(a, IndexSearchRow::Kind::words, "We walked to the lighthouse"),
                                       row(a, IndexSearchRow::Kind::words, "and back again")});
  index().replaceSearchRows("take-b", {row(b, IndexSearchRow::Kind::picture, "A harbour at dawn.")});

  const std::vector<Hit> hits = search("lighthouse");
  ASSERT_EQ(hits.size(), 1u);
  // The text is the row that matched, in quotation marks because it is speech. The times are the
  // shot's 10 to 15, not the row's start of 0.
  EXPECT_EQ(
      hits[0],
      (Hit{a.id, "take-a", 0.4, Why::words, "“We walked to the lighthouse”", {"lighthouse"}, 10, 15, {"/k/take-a"}}));
  // Blank queries and stop words found nowhere give nothing, without an error.
  for (const char* query : {"", "   ", "the of it"}) {
    SCOPED_TRACE(query);
    EXPECT_TRUE(search(query).empty());
  }
  // A word with an apostrophe finds itself although the table splits it there.
  index().replaceSearchRows("take-a", {row(a, IndexSearchRow::Kind::words, "I don't know")});
  const std::vector<Hit> dont = search("don't");
  ASSERT_EQ(dont.size(), 1u);
  EXPECT_EQ(dont[0].text, "“I don't know”");
  EXPECT_EQ(dont[0].matched, Words{"don't"});
  EXPECT_EQ(dont[0].score, 0.4);
  // The look's description stands for a picture hit.
  const std::vector<Hit> harbour = search("harbours");
  ASSERT_EQ(harbour.size(), 1u);
  EXPECT_EQ(harbour[0].why, Why::picture);
  // A description is shown without the quotation marks that speech gets. The query's "harbours"
  // reached it through the shared stem.
  EXPECT_EQ(harbour[0].text, "A harbour at dawn.");
  EXPECT_EQ(harbour[0].matched, Words{"harbour"});
  EXPECT_EQ(FootageSearch::label(Why::screen), "on screen");
  EXPECT_EQ(FootageSearch::label(Why::both), "both");
}

TEST_F(SearchFilm, TheReasonsScreenAndBothAndWhereAScreenHitStarts) {
  const Shot exit = shot("take", 1), boat = shot("take", 2), lost = shot("take", 3);
  index().replaceShots("take", {exit, boat, lost}, {});
  // The starts 11 and 13 are repeated in the screen rows below, which is how a hit finds its item
  // and the item's end. The last row starts at 99, where no item does.
  index().replaceScreenText(
      "take", {{"take", exit.id, 11, 12.5, {"NO SMOKING", "FIRE EXIT"}}, {"take", exit.id, 13, 14, {"FIRE"}}});
  index().replaceSearchRows("take", {row(exit, IndexSearchRow::Kind::screen, "NO SMOKING\nFIRE EXIT", 11),
                                     row(exit, IndexSearchRow::Kind::screen, "FIRE", 13),
                                     row(exit, IndexSearchRow::Kind::picture, "A fire burns in a bin"),
                                     row(exit, IndexSearchRow::Kind::words, "where is the exit"),
                                     row(boat, IndexSearchRow::Kind::picture, "A boat at the jetty"),
                                     row(boat, IndexSearchRow::Kind::words, "the boat is late"),
                                     row(lost, IndexSearchRow::Kind::screen, "FIRE EXIT", 99)});

  std::vector<Hit> hits = search("fire exit");
  ASSERT_EQ(hits.size(), 2u);
  // Both words stand in one on-screen line while the picture and the words hold one each.
  EXPECT_EQ(hits[0].shotID, exit.id);
  EXPECT_EQ(hits[0].why, Why::screen);
  EXPECT_EQ(hits[0].score, 0.4);
  // Just the matching line of the row is shown; "NO SMOKING" is left out.
  EXPECT_EQ(hits[0].text, "FIRE EXIT");
  EXPECT_EQ(hits[0].matched, (Words{"FIRE", "EXIT"}));
  EXPECT_EQ(hits[0].start, 11);
  EXPECT_EQ(hits[0].end, 12.5);
  // No on-screen item of the take starts where the row does: the shot's times.
  EXPECT_EQ(hits[1].shotID, lost.id);
  EXPECT_EQ(hits[1].why, Why::screen);
  EXPECT_EQ(hits[1].start, 30);
  EXPECT_EQ(hits[1].end, 35);

  hits = search("boat");
  ASSERT_EQ(hits.size(), 1u);
  // The picture and the words match equally well, so neither is named alone, and the text comes
  // from the picture.
  EXPECT_EQ(hits[0].why, Why::both);
  EXPECT_EQ(hits[0].text, "A boat at the jetty");
  // Judged by what is said alone, the same shot is a words hit.
  hits = search("boat", nullptr, {.wordsOnly = true});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].why, Why::words);
  EXPECT_EQ(hits[0].text, "“the boat is late”");
  EXPECT_TRUE(search("smoking", nullptr, {.wordsOnly = true}).empty());
}

TEST_F(SearchFilm, TheFloorIsOnTheUnroundedScore) {
  const auto query = FootageSearch::vector("a quiet harbour at night");
  ASSERT_TRUE(query);
  // Without search words found, the score is 0.6 × the meaning and the
  // meaning is (cosine − 0.3) / 0.22.
  auto cosineFor = [](double score) { return 0.3 + 0.22 * score / 0.6; };
  const Shot below = shot("take", 1), above = shot("take", 2), far = shot("take", 3);
  index().replaceShots("take", {below, above, far}, {});
  // The texts share no word with the query, so the vectors alone decide. The floor is 0.26: 0.2599
  // would round up to it but is dropped, while 0.2604 passes and is then reported as 0.26. The
  // cosine of 0.9 is clamped to a meaning of 1 and gives the full 0.6.
  index().replaceSearchRows("take",
                            {row(below, IndexSearchRow::Kind::picture, "one", 0, atCosine(*query, cosineFor(0.2599))),
                             row(above, IndexSearchRow::Kind::picture, "two", 0, atCosine(*query, cosineFor(0.2604))),
                             row(far, IndexSearchRow::Kind::words, "three", 0, atCosine(*query, 0.9))});
  const std::vector<Hit> hits = search("a quiet harbour at night");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].shotID, far.id);
  EXPECT_EQ(hits[0].score, 0.6);
  EXPECT_EQ(hits[0].why, Why::words);
  EXPECT_EQ(hits[1].shotID, above.id);
  EXPECT_EQ(hits[1].score, 0.26);
  EXPECT_EQ(hits[1].text, "two");
  EXPECT_TRUE(hits[1].matched.empty());
  // Judged by what is said alone, picture rows have no meaning either.
  const std::vector<Hit> spoken = search("a quiet harbour at night", nullptr, {.wordsOnly = true});
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_EQ(spoken[0].shotID, far.id);
  // A query of stop words alone is judged by meaning.
  const auto stopWords = FootageSearch::vector("the of it");
  ASSERT_TRUE(stopWords);
  index().replaceSearchRows("take", {row(far, IndexSearchRow::Kind::words, "three", 0, atCosine(*stopWords, 0.9))});
  // The query has no tokens left but still has a vector. The same words found nothing in the test
  // of word hits because the rows there carry no vectors.
  const std::vector<Hit> meant = search("the of it");
  ASSERT_EQ(meant.size(), 1u);
  EXPECT_EQ(meant[0].score, 0.6);
}

TEST_F(SearchFilm, TwoSearchesReadTheVectorsOnceAndAThirdAfterAChangeReadsThemAgain) {
  const auto query = FootageSearch::vector("boats in the rain");
  ASSERT_TRUE(query);
  const Shot s = shot("take", 1);
  index().replaceShots("take", {s}, {});
  index().replaceSearchRows("take", {row(s, IndexSearchRow::Kind::picture, "grey", 0, atCosine(*query, 0.8))});
  ASSERT_EQ(search("boats in the rain").size(), 1u);
  // Behind the store's back: the cached rows still answer until the generation moves.
  sqliteShell(databasePath(), "DELETE FROM index_vectors");
  EXPECT_EQ(search("boats in the rain").size(), 1u);
  // Writing through the store moves the generation. A cosine of 0.1 is below 0.3 and so means 0; a
  // hit here would show that the old vector was still in use.
  index().replaceSearchRows("take", {row(s, IndexSearchRow::Kind::picture, "grey", 0, atCosine(*query, 0.1))});
  EXPECT_TRUE(search("boats in the rain").empty());
  // The row is cached although it is no longer a hit, and it took the place of the old one instead
  // of being added to it.
  EXPECT_EQ(FootageSearch::cachedVectors(*store)->size(), 1u);
}

TEST_F(SearchFilm, SearchesOnManyThreadsWhileTheTakeIsIndexedAgainSeeOneIndexOrTheOther) {
  const auto query = FootageSearch::vector("a lantern in the fog");
  ASSERT_TRUE(query);
  const Shot s = shot("take", 1);
  index().replaceShots("take", {s}, {});
  auto rows = [&](int round) {
    return std::vector<IndexSearchRow>{
        row(s, IndexSearchRow::Kind::picture, "round " + std::to_string(round), 0, atCosine(*query, 0.9))};
  };
  index().replaceSearchRows("take", rows(0));
  // Four threads count at once, so the counters are atomic. They are compared after the joins,
  // when 4 × 25 searches must have been counted.
  std::atomic<int> wrong{0}, found{0};
  std::vector<std::thread> searchers;
  for (int t = 0; t < 4; ++t)
    searchers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        const std::vector<Hit> hits = FootageSearch::search("a lantern in the fog", *store, nullptr);
        // Which round is seen depends on timing, so the text is checked by its prefix alone. A
        // search that fell between removing the old row and adding the new one would find nothing
        // and count as wrong.
        if (hits.size() != 1 || hits[0].shotID != s.id || hits[0].score != 0.6 || hits[0].text.rfind("round ", 0) != 0)
          ++wrong;
        else
          ++found;
      }
    });
  for (int round = 1; round <= 10; ++round) index().replaceSearchRows("take", rows(round));
  // The searchers hold references to locals of this test, so they must finish before it goes on to
  // the end.
  for (std::thread& t : searchers) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(found, 100);
  // The last search of the film sees the last rows.
  const std::vector<Hit> last = search("a lantern in the fog");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].text, "round 10");
}

TEST_F(SearchFilm, TheTakeFilterAndTheLimit) {
  std::vector<Shot> shots;
  for (const std::string take : {"t1", "t2", "t3"}) {
    const Shot s = shot(take, 1);
    index().replaceShots(take, {s}, {});
    index().replaceSearchRows(take, {row(s, IndexSearchRow::Kind::words, "the ferry leaves at noon")});
  }
  Dailies dailies;
  dailies.takes["t1"] = TakeInfo(std::string("scene-1"), std::nullopt, std::nullopt);
  // "t3" gets no entry, so with dailies given, a scene or circled filter leaves it out.
  dailies.takes["t2"] = TakeInfo(std::string("scene-2"), std::nullopt, std::nullopt);
  dailies.takes["t2"].circled = true;
  auto takes = [](const std::vector<Hit>& hits) {
    Words out;
    for (const Hit& hit : hits) out.push_back(hit.assetID);
    return out;
  };
  // Without dailies the scene and circled filters have no effect; together they must both hold. A
  // limit below 1 counts as 1. The takes score the same, so they come in order of shot id.
  const struct {
    const char* name;
    bool withDailies;
    FootageSearch::Options options;
    Words takes;
  } cases[] = {{"everything", true, {}, {"t1", "t2", "t3"}},
               {"scene without dailies", false, {.sceneID = "scene-1"}, {"t1", "t2", "t3"}},
               {"circled without dailies", false, {.circledOnly = true}, {"t1", "t2", "t3"}},
               {"scene", true, {.sceneID = "scene-1"}, {"t1"}},
               {"circled", true, {.circledOnly = true}, {"t2"}},
               {"both", true, {.sceneID = "scene-1", .circledOnly = true}, {}},
               {"limit 0", true, {.limit = 0}, {"t1"}},
               {"limit -3", true, {.limit = -3}, {"t1"}},
               {"limit 2", true, {.limit = 2}, {"t1", "t2"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(takes(search("ferry", c.withDailies ? &dailies : nullptr, c.options)), c.takes);
  }
}

TEST_F(SearchFilm, LikenessNeverGivesTheShotItselfAndKeepsShotsAtZero) {
  const Shot a1 = shot("a", 1, "A door"), a2 = shot("a", 2), b1 = shot("b", 1), b2 = shot("b", 2), c1 = shot("c", 1);
  // The last argument gives the feature prints. From a2, a1 lies 0.7 away and scores 0.5, while b1
  // lies about 4.6 away and scores 0. The print of b2 has three values instead of two and cannot
  // be compared, so b2 is left out.
  index().replaceShots("a", {a1, a2}, {{a1.id, {0, 0}}, {a2.id, {0.7f, 0}}});
  index().replaceShots("b", {b1, b2}, {{b1.id, {3, 4}}, {b2.id, {1, 2, 3}}});
  index().replaceShots("c", {c1}, {});
  // wordsOnly changes nothing here: likeness still returns picture hits. The floor of the word
  // search does not apply either, so b1 stays with a score of 0.
  const std::vector<Hit> hits = FootageSearch::similar(a2.id, *store, nullptr, {.wordsOnly = true});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], (Hit{a1.id, "a", 0.5, Why::picture, "A door", {}, 10, 15, {"/k/a"}}));
  EXPECT_EQ(hits[1].shotID, b1.id);
  EXPECT_EQ(hits[1].score, 0);
  EXPECT_EQ(hits[1].text, "");
  EXPECT_EQ(FootageSearch::similar(a2.id, *store, nullptr, {.limit = 0}).size(), 1u);
  Dailies dailies;
  dailies.takes["b"] = TakeInfo(std::string("scene"), std::nullopt, std::nullopt);
  const auto filtered = FootageSearch::similar(a2.id, *store, &dailies, {.sceneID = "scene"});
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].shotID, b1.id);
  // A shot stored without a print and an id the index does not know end in the same error, not in
  // an empty list.
  for (const std::string& id : {c1.id, std::string("shot-nowhere")}) {
    SCOPED_TRACE(id);
    const KorvessanError e = failure([&] { FootageSearch::similar(id, *store, nullptr); });
    EXPECT_EQ(e.code(), "no_feature_print");
    EXPECT_EQ(e.message(), "That shot hasn't been looked at yet.");
  }
}

TEST(SearchOrder, EveryTakesBestFirstThenTheRestTiesByShotID) {
  auto hit = [](std::string id, std::string take, double score) {
    return Hit{std::move(id), std::move(take), score, Why::picture, "", {}, 0, 0, {}};
  };
  auto ids = [](const std::vector<Hit>& hits) {
    Words out;
    for (const Hit& h : hits) out.push_back(h.shotID);
    return out;
  };
  // B1 comes before A2 in spite of its lower score, because each take's best goes first. The limit
  // cuts after that ordering, so 2 gives A1 and B1, not A1 and A2.
  const std::vector<Hit> hits = {hit("B1", "B", 0.5), hit("A2", "A", 0.8), hit("A1", "A", 0.9)};
  EXPECT_EQ(ids(FootageSearch::bestPerTakeFirst(hits, 12)), (Words{"A1", "B1", "A2"}));
  EXPECT_EQ(ids(FootageSearch::bestPerTakeFirst(hits, 0)), (Words{"A1"}));
  EXPECT_EQ(ids(FootageSearch::bestPerTakeFirst(hits, 2)), (Words{"A1", "B1"}));
  // With equal scores the id decides twice: s2 is chosen over s3 as the best of take A, and s1
  // then goes ahead of s2.
  const std::vector<Hit> ties = {hit("s3", "A", 0.5), hit("s1", "B", 0.5), hit("s2", "A", 0.5)};
  EXPECT_EQ(ids(FootageSearch::bestPerTakeFirst(ties, 12)), (Words{"s1", "s2", "s3"}));

  const Hit coded{"s", "a", 0.26, Why::screen, "EXIT", {"EXIT"}, 1, 2.5, {"/k/1.jpg"}};
  EXPECT_EQ(encodeText(coded), R"({"assetID":"a","end":2.5,"keyframes":["/k/1.jpg"],"matched":["EXIT"],)"
                               R"("score":0.26,"shotID":"s","start":1,"text":"EXIT","why":"screen"})");
  EXPECT_EQ(decodeText<Hit>(encodeText(coded)), coded);
  JSONValue bad = encode(coded);
  // "on screen" is the label shown to people; the stored form is "screen", and decoding does not
  // accept the label.
  bad["why"] = "on screen";
  EXPECT_THROW(decode<Hit>(bad), KorvessanError);
  for (const char* key : {"shotID", "assetID", "score", "why", "text", "matched", "start", "end", "keyframes"}) {
    SCOPED_TRACE(key);
    // Encoded afresh on each pass, so exactly one key is missing at a time. Even lists that may be
    // empty, such as keyframes, have to be present.
    JSONValue missing = encode(coded);
    missing.erase(key);
    EXPECT_THROW(decode<Hit>(missing), KorvessanError);
  }
}

}  // namespace
}  // namespace korvessan::testing
