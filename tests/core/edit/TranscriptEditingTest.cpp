/*
 * Checks how transcripts of source takes become words on the timeline and how chosen words become
 * cuts. selected() picks one transcript per asset, words() carries transcript words through clips
 * into timeline time, and deletionRanges() takes the ids made there and returns the ranges to cut.
 * spoken() decides which clips of a sequence supply the words, and align() pairs two word lists by
 * position.
 */
#include "core/edit/TranscriptEditing.hpp"

#include "EditFixtures.hpp"

namespace korvessan::testing::transcripteditingtest {

namespace {

TranscriptWord word(const std::string& id, const std::string& text, double start, double end) {
  return TranscriptWord{id, text, span(start, end)};
}

SourceTranscript transcript(const std::string& asset, std::vector<TranscriptWord> words,
                            std::optional<double> selectedAt = std::nullopt) {
  SourceTranscript t(asset, 1, "en-US", "test", std::move(words));
  t.selectedAt = selectedAt;
  return t;
}

std::vector<std::string> ids(const std::vector<TimelineWord>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.id);
  return out;
}

}  // namespace

// The selected transcript beats the unselected one whatever their order in the list. On equal
// times the first one stays, and an empty transcript after it doesn't displace one with words.
TEST(TranscriptEditing, TheLatestSelectedTranscriptIsInForce) {
  auto older = transcript("a", {word("w1", "old", 0, 1)});
  auto newer = transcript("a", {word("w1", "new", 0, 1)}, 5);
  EXPECT_EQ(TranscriptEditing::selected({older, newer}).at("a").words[0].text, "new");
  EXPECT_EQ(TranscriptEditing::selected({newer, older}).at("a").words[0].text, "new");
  auto tie = transcript("a", {word("w1", "tie", 0, 1)}, 5);
  EXPECT_EQ(TranscriptEditing::selected({newer, tie}).at("a").words[0].text, "new");
  EXPECT_EQ(TranscriptEditing::selected({older, transcript("a", {})}).at("a").words.size(), 1u);
  EXPECT_TRUE(TranscriptEditing::sourceWords("zz", {older}).empty());
}

// c1 plays source 5–9 at double speed from 10, so source time s is heard at 10 + (s - 5) / 2. The
// word at 4.8–5.5 is cut to 5–5.5 and lasts 0.25 s; the one at 6–7 starts at 10.5. Ids join clip
// and word, which keeps a word apart when two clips play it.
TEST(TranscriptEditing, WordsAreHeardThroughClipsAndClippedToThem) {
  auto t = transcript("a", {word("w1", "edge", 3, 4), word("w2", "early", 4.8, 5.5), word("w3", "fast", 6, 7),
                            word("w4", "late", 20, 21)});
  Clip fast = clip("c1", "a", 10, 5, 9);  // plays source 5–9 at double speed from 10 s
  fast.speed = 2;
  std::vector<TimelineWord> heard = TranscriptEditing::words(std::vector<Clip>{fast}, {t});
  ASSERT_EQ(ids(heard), (std::vector<std::string>{"c1:w2", "c1:w3"}));
  EXPECT_EQ(heard[0].range, MediaRange(sec(10), sec(0.25)));  // only the heard half of "early"
  EXPECT_EQ(heard[1].range.start.seconds(), 10.5);
  EXPECT_EQ(heard[1].range.duration.seconds(), 0.5);
  EXPECT_EQ(heard[1].text, "fast");
  EXPECT_EQ(heard[1].sourceWordID, "w3");

  // The same take through two clips is heard twice, once per clip.
  Clip again = clip("c2", "a", 20, 6, 7);
  EXPECT_EQ(ids(TranscriptEditing::words(std::vector<Clip>{fast, again}, {t})),
            (std::vector<std::string>{"c1:w2", "c1:w3", "c2:w3"}));
  Clip freeze = again;
  freeze.hold = sec(2);
  // A held frame yields no words, even though its source range covers w3.
  EXPECT_TRUE(TranscriptEditing::words(std::vector<Clip>{freeze}, {t}).empty());
}

TEST(TranscriptEditing, SpokenClipsCarryTheCutsWords) {
  Clip picture = clip("v", "a", 0, 0, 10);
  Clip muted = clip("m", "a", 10, 0, 10);
  muted.audioOverrides["1"].muted = true;
  Clip upper = clip("u", "a", 0, 0, 10, 1);
  Clip title = clip("t", "", 0, 0, 2, 0, ClipKind::title);
  Clip sound = clip("s", "b", 0, 0, 10, 0, ClipKind::audio);
  Sequence s = film({}, {picture, muted, upper, title, sound}).sequences[0];
  auto names = [](const std::vector<Clip>& clips) {
    std::vector<std::string> out;
    for (const auto& c : clips) out.push_back(c.id);
    return out;
  };
  // The upper picture track, the title and the muted clip are left out; plain audio counts.
  EXPECT_EQ(names(TranscriptEditing::spoken(s)), (std::vector<std::string>{"v", "s"}));
  Clip synced = clip("sync", "b", 12, 0, 3, 1, ClipKind::audio);
  synced.synced = true;
  s.clips.push_back(synced);
  // The muted clip counts again once synced sound plays under part of it, here 12–15 of its 10–20.
  // The synced clip itself isn't listed.
  EXPECT_EQ(names(TranscriptEditing::spoken(s)), (std::vector<std::string>{"v", "m", "s"}));
}

TEST(TranscriptEditing, ChosenWordsBecomeRangesLatestFirst) {
  auto t = transcript("a", {word("w1", "one", 0, 1), word("w2", "two", 1.5, 2), word("w3", "three", 2.5, 3),
                            word("w4", "four", 4, 5), word("w5", "five", 6, 7)});
  std::vector<TimelineWord> words = TranscriptEditing::words(std::vector<Clip>{clip("c", "a", 0, 0, 10)}, {t});
  // Neighbouring words merge into a single range, pauses included, so 0–3 covers the silence at
  // 1–1.5. An unchosen word in between splits the ranges. They come latest first: cutting 6–7
  // leaves 0–1 where it was.
  auto run = TranscriptEditing::deletionRanges({"c:w1", "c:w2", "c:w3"}, words);
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0], span(0, 3));
  auto gap = TranscriptEditing::deletionRanges({"c:w1", "c:w3", "c:w5"}, words);
  ASSERT_EQ(gap.size(), 3u);
  EXPECT_EQ(gap[0], span(6, 7));
  EXPECT_EQ(gap[2], span(0, 1));

  // An empty choice is refused in the same way as an unknown id.
  for (std::set<std::string> stale : {std::set<std::string>{}, std::set<std::string>{"c:w9"}}) {
    KorvessanError e = thrown([&] { TranscriptEditing::deletionRanges(stale, words); });
    EXPECT_EQ(e.code(), "stale_transcript");
    EXPECT_EQ(e.message(), "Selected words no longer match this edit. Refresh the transcript.");
  }
}

// Matching ignores case and marks at a word's edges but keeps the apostrophe inside a word.
// Unmatched words such as "big" are skipped, and pairs rise in both lists.
TEST(TranscriptEditing, AlignPairsNormalizedWords) {
  using Pairs = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(TranscriptEditing::align({"Hello,", "world"}, {"hello", "world!"}), (Pairs{{0, 0}, {1, 1}}));
  EXPECT_TRUE(TranscriptEditing::align({"a", "b"}, {"c", "d"}).empty());
  EXPECT_EQ(TranscriptEditing::align({"--"}, {"..."}), (Pairs{{0, 0}}));
  EXPECT_EQ(TranscriptEditing::normalized(" \u00ABDon't!\u00BB\n"), "don't");
  EXPECT_EQ(TranscriptEditing::align({"the", "cat", "sat"}, {"a", "the", "big", "cat", "sat"}),
            (Pairs{{0, 1}, {1, 3}, {2, 4}}));

  std::vector<std::string> first;
  for (int i = 0; i < 500; ++i) first.push_back("w" + std::to_string(i));
  std::vector<std::string> tail(first.begin() + 400, first.end());
  // The 100 words have exact twins 400 places on in the first list, yet no pairs come back, so an
  // empty answer doesn't prove that the lists share nothing.
  EXPECT_TRUE(TranscriptEditing::align(first, tail).empty());
}

TEST(TranscriptEditing, AlignFindsAMatchFarIntoALongSecondList) {
  // The match sits past 200,000 unrelated entries; the window kept for the
  // trace back is what makes this cheap in memory.
  std::vector<std::string> first = {"keep", "these", "words", "together"};
  std::vector<std::string> second(200000, "noise");
  second.insert(second.end(), {"keep", "these", "filler", "words", "together"});
  auto pairs = TranscriptEditing::align(first, second);
  using Pairs = std::vector<std::pair<size_t, size_t>>;
  // The filler at 200002 is stepped over, so "words" pairs with 200003.
  EXPECT_EQ(pairs, (Pairs{{0, 200000}, {1, 200001}, {2, 200003}, {3, 200004}}));
}

}  // namespace korvessan::testing::transcripteditingtest
